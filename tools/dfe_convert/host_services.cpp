/*
 * Gives the plug-in its two callbacks: a log function that filters by a process-wide level and
 * formats each message for stderr, and a reporter that answers by the chosen policy.
 */
#include "host_services.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "printable.h"
#include "result_names.h"

namespace dfe_convert {
namespace {

std::atomic<int32_t> highestLevel{4};

}  // namespace

void setLogLevel(int32_t level) { highestLevel = level; }

void logToStderr(int32_t level, const char *module, const char *message) {
    if (level > highestLevel) return;
    std::string text = printable(message != nullptr ? message : "", true);
    // A null or empty message still ends in a line feed; the empty test keeps back() from running
    // on an empty string.
    if (text.empty() || text.back() != '\n') text += '\n';
    // One write per line, so that lines of several threads do not mix.
    const std::string line = "[level " + std::to_string(level) + "] " +
                             printable(module != nullptr ? module : "") + ": " + text;
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool PolicyReporter::shouldReport(int32_t fieldResult) {
    // All and None answer whatever the result is; Faults leaves the switch and depends on it.
    switch (policy_) {
        case ReportPolicy::All: return true;
        case ReportPolicy::None: return false;
        case ReportPolicy::Faults: break;
    }
    return carriesFault(fieldResult);
}

}  // namespace dfe_convert
