// Keeps every line the plug-in logs. The logger is a plain C callback with no
// context of its own, so the lines go to one store for the whole program.
#ifndef DFE_TESTS_SUPPORT_LOG_CAPTURE_H
#define DFE_TESTS_SUPPORT_LOG_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "urlencoding_dfe.h"

struct LogLine {
    int32_t level;
    std::string module;
    std::string message;
};

class LogCapture {
public:
    using Registration = void (*)(LoggerCallback);

    // The callback to register; it keeps what it is given.
    static void logger(int32_t level, const char *module, const char *message);
    // The lines kept so far, forgotten once answered.
    static std::vector<LogLine> take();
    static std::vector<std::string> takeMessages();

    // Registers logger through registerLogger (setLoggerCallback, linked in
    // or looked up in a loaded library) from an empty store, and registers
    // no logger when the instance ends.
    explicit LogCapture(Registration registerLogger);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines kept so far, kept still.
    std::vector<LogLine> lines() const;
    std::vector<std::string> texts() const;
    void clear() { take(); }

private:
    Registration registerLogger_;
};

#endif
