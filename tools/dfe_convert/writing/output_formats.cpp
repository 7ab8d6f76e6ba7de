/*
 * Keeps the table of output formats, from which both the lookup by name and the list of names are
 * drawn.
 */
#include "writing/output_format.h"

namespace dfe_convert {

const OutputFormat *const kOutputFormats[] = {&kReportFormat, &kHarFormat, &kJsonlFormat, &kHtmlFormat, &kHttpFormat};
const std::size_t kOutputFormatCount = sizeof kOutputFormats / sizeof kOutputFormats[0];

// The name must match exactly, case included; an unknown one gives null.
const OutputFormat *findOutputFormat(std::string_view name) {
    for (std::size_t i = 0; i < kOutputFormatCount; ++i)
        if (name == kOutputFormats[i]->name) return kOutputFormats[i];
    return nullptr;
}

std::string outputFormatNames() {
    std::string names;
    for (std::size_t i = 0; i < kOutputFormatCount; ++i) {
        // Three names a, b and c come out as "a, b or c".
        if (i > 0) names += i + 1 == kOutputFormatCount ? " or " : ", ";
        names += kOutputFormats[i]->name;
    }
    return names;
}

}  // namespace dfe_convert
