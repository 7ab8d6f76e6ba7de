#include "log_capture.h"

namespace {
std::vector<LogLine> *activeLines = nullptr;
}  // namespace

LogCapture::LogCapture(Registration registerLogger) : registerLogger_(registerLogger) {
    activeLines = &lines_;
    registerLogger_(&LogCapture::record);
}

LogCapture::~LogCapture() {
    registerLogger_(nullptr);
    activeLines = nullptr;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> texts;
    for (const LogLine &line : lines_) texts.push_back(line.text);
    return texts;
}

void LogCapture::record(int32_t level, const char *module, const char *message) {
    if (activeLines != nullptr) activeLines->push_back(LogLine{level, module, message});
}
