#include "host_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace dfe {
namespace {

constexpr size_t kFirstLineBufferSize = 2048;

std::atomic<LoggerCallback> loggerSlot{nullptr};

}  // namespace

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
        va_copy(pass, arguments);
        int written = std::vsnprintf(line, size, format, pass);
        va_end(pass);
        if (written >= 0 && static_cast<size_t>(written) < size) {
            try {
                logger(level, kModuleName, line);
            } catch (...) {
                // The host's own failure is not ours to pass back through it.
            }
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

extern "C" __attribute__((visibility("default"))) void setLoggerCallback(LoggerCallback logger) {
    dfe::loggerSlot.store(logger, std::memory_order_release);
}
