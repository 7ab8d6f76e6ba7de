// Collects every line the extension logs while an instance lives.
#ifndef DFE_TESTS_LOG_CAPTURE_H
#define DFE_TESTS_LOG_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "urlencoding_dfe.h"

struct LogLine {
    int32_t level;
    std::string module;
    std::string text;
};

class LogCapture {
public:
    using Registration = void (*)(LoggerCallback);

    // registerLogger is setLoggerCallback, linked in or looked up in a loaded library.
    explicit LogCapture(Registration registerLogger);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogLine> &lines() const { return lines_; }
    std::vector<std::string> texts() const;
    void clear() { lines_.clear(); }

private:
    static void record(int32_t level, const char *module, const char *message);

    Registration registerLogger_;
    std::vector<LogLine> lines_;
};

#endif
