/*
 * Formats diagnostic lines and passes them to the host's logger, which sits in one atomic slot
 * that can be swapped while other threads log.
 */
#include "host_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "common/fault_guard.h"

namespace dfe {
namespace {

constexpr size_t kFirstLineBufferSize = 2048;

std::atomic<LoggerCallback> loggerSlot{nullptr};

}  // namespace

// Release here pairs with the acquire loads below: a thread that sees the new logger also sees
// what was written before it was registered.
void setLogger(LoggerCallback logger) { loggerSlot.store(logger, std::memory_order_release); }

bool loggerRegistered() { return loggerSlot.load(std::memory_order_acquire) != nullptr; }

void writeLog(int32_t level, const char *format, va_list arguments) {
    // One read: a logger swapped meanwhile takes effect from the next line.
    LoggerCallback logger = loggerSlot.load(std::memory_order_acquire);
    if (logger == nullptr) return;

    size_t size = kFirstLineBufferSize;
    for (;;) {
        char *line = static_cast<char *>(std::malloc(size));
        if (line == nullptr) return;  // a line is not worth failing the host for
        va_list pass;
        // Each round reads its own copy, because vsnprintf uses up the list it is given and a
        // larger buffer needs the arguments from the start.
        va_copy(pass, arguments);
        int written = std::vsnprintf(line, size, format, pass);
        va_end(pass);
        // The answer leaves out the NUL: 2047 characters fit the first buffer, 2048 take a second
        // round with 4096 bytes.
        if (written >= 0 && static_cast<size_t>(written) < size) {
            ignoringExceptions([&] { logger(level, kModuleName, line); });
            // The text lives only until the logger returns.
            std::free(line);
            return;
        }
        std::free(line);
        if (written < 0 || size > SIZE_MAX / 2) return;
        size *= 2;
    }
}

void logTrace(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLog(kLogLevelTrace, format, arguments);
    va_end(arguments);
}

void logError(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLog(kLogLevelError, format, arguments);
    va_end(arguments);
}

}  // namespace dfe
