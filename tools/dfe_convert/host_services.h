// What this host gives the plug-in: a logger and a reporter.
#ifndef DFE_CONVERT_HOST_SERVICES_H
#define DFE_CONVERT_HOST_SERVICES_H

#include <cstdint>

#include "options.h"
#include "urlencoding_dfe.h"

namespace dfe_convert {

// Lines above this level (4: traces) are dropped.
void setLogLevel(int32_t highestLevel);

// Writes each line to stderr as "[level N] MODULE: TEXT", ending it with a
// line feed when the plug-in did not; bytes that are not printable are
// escaped.
void logToStderr(int32_t level, const char *module, const char *message);

// Answers the plug-in's question after every field conversion by the policy
// the user chose.
class PolicyReporter final : public ConversionReporter {
public:
    explicit PolicyReporter(ReportPolicy policy) : policy_(policy) {}
    bool shouldReport(int32_t fieldResult) override;

private:
    ReportPolicy policy_;
};

}  // namespace dfe_convert

#endif
