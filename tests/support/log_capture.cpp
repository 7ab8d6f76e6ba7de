/*
 * Collects log lines in one store that a mutex guards and all instances share. The registered
 * callback appends to it, take empties it and lines copies it; the text variants keep just the
 * messages of either.
 */
#include "log_capture.h"

#include <mutex>
#include <utility>

namespace {

std::mutex storeMutex;
std::vector<LogLine> store;

std::vector<std::string> messagesOf(std::vector<LogLine> lines) {
    std::vector<std::string> messages;
    for (LogLine &line : lines) messages.push_back(std::move(line.message));
    return messages;
}

}  // namespace

void LogCapture::logger(int32_t level, const char *module, const char *message) {
    std::lock_guard<std::mutex> lock(storeMutex);
    // LogLine holds strings, so the text is copied before the caller's pointers can go stale.
    store.push_back(LogLine{level, module, message});
}

std::vector<LogLine> LogCapture::take() {
    std::lock_guard<std::mutex> lock(storeMutex);
    std::vector<LogLine> taken;
    taken.swap(store);
    return taken;
}

std::vector<std::string> LogCapture::takeMessages() { return messagesOf(take()); }

LogCapture::LogCapture(Registration registerLogger) : registerLogger_(registerLogger) {
    // Clearing comes before registering, so no line logged through this registration is dropped.
    take();
    registerLogger_(&LogCapture::logger);
}

LogCapture::~LogCapture() { registerLogger_(nullptr); }

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(storeMutex);
    return store;
}

std::vector<std::string> LogCapture::texts() const { return messagesOf(lines()); }
