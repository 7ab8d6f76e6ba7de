// The host log: every diagnostic line goes to the logger the host registered.
#ifndef DFE_COMMON_HOST_LOG_H
#define DFE_COMMON_HOST_LOG_H

#include <cstdarg>
#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

constexpr int32_t kLogLevelError = 2;
constexpr int32_t kLogLevelTrace = 4;
constexpr const char kModuleName[] = "URL encoding DFE";

// What a line shows for a text the host did not give.
constexpr const char kNullText[] = "(null)";
inline const char *textOrNull(const char *text) { return text != nullptr ? text : kNullText; }

// Replaces the registered logger; null switches logging off.
void setLogger(LoggerCallback logger);

// True when a logger is registered; lets callers skip work done only for a line.
bool loggerRegistered();

// Formats one line and hands it to the registered logger; with none
// registered nothing is formatted. Formats are always our own constants:
// host text goes in through "%s".
void writeLog(int32_t level, const char *format, va_list arguments);
void logTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dfe

#endif
