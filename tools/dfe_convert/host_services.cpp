#include "host_services.h"

#include <cstdio>
#include <cstring>

#include "result_names.h"

namespace dfe_convert {

void logToStderr(int32_t level, const char *module, const char *message) {
    const char *text = message != nullptr ? message : "";
    const std::size_t length = std::strlen(text);
    const bool endsLine = length > 0 && text[length - 1] == '\n';
    std::fprintf(stderr, "[level %d] %s: %s%s", static_cast<int>(level),
                 module != nullptr ? module : "", text, endsLine ? "" : "\n");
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
