#include "plugin/host_services.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "text/printable.h"
#include "basics/result_names.h"

namespace dfe_convert {
namespace {

std::atomic<int32_t> highestLevel{4};
thread_local LogCapture *capture = nullptr;

}  // namespace

LogCapture::LogCapture(std::vector<std::string> &lines, std::size_t entryIndex, std::string_view url)
    : lines_(lines), entryIndex_(entryIndex), url_(url), outer_(capture) {
    // Captures nest: each remembers the one before it and its destructor puts that one back, so
    // they must end in reverse order, on the thread that made them.
    capture = this;
}

void LogCapture::keep(const std::string &line) {
    if (prefix_.empty()) prefix_ = "entry " + std::to_string(entryIndex_) + " " + printable(url_) + ": ";
    lines_.push_back(prefix_ + line);
}

LogCapture::~LogCapture() { capture = outer_; }

void setLogLevel(int32_t level) { highestLevel = level; }

void logToStderr(int32_t level, const char *module, const char *message) {
    // The limit itself passes: at 2, a line of level 2 is kept and one of level 3 dropped.
    if (level > highestLevel) return;
    std::string text = printable(message != nullptr ? message : "", true);
    if (text.empty() || text.back() != '\n') text += '\n';
    // One write per line, so that lines of several threads do not mix.
    const std::string line = "[level " + std::to_string(level) + "] " +
                             printable(module != nullptr ? module : "") + ": " + text;
    if (capture != nullptr) capture->keep(line);
    else std::fwrite(line.data(), 1, line.size(), stderr);
}

bool PolicyReporter::shouldReport(int32_t fieldResult) {
    switch (policy_) {
        case ReportPolicy::All: return true;
        case ReportPolicy::None: return false;
        case ReportPolicy::Faults: break;
    }
    return carriesFault(fieldResult);
}

}  // namespace dfe_convert
