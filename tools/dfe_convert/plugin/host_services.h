// What this host gives the plug-in: a logger and a reporter.
#ifndef DFE_CONVERT_HOST_SERVICES_H
#define DFE_CONVERT_HOST_SERVICES_H

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "urlencoding_dfe.h"

namespace dfe_convert {

// Lines above this level (4: traces) are dropped.
void setLogLevel(int32_t highestLevel);

// Writes each line to stderr as "[level N] MODULE: TEXT", ending it with a
// line feed when the plug-in did not; bytes that are not printable are
// escaped.
void logToStderr(int32_t level, const char *module, const char *message);

// While one lives on a thread, the lines the plug-in logs on that thread are
// kept in `lines`, each after "entry INDEX URL: " (the URL made printable),
// instead of written: the lines of entries converted on several threads
// then reach stderr in entry order. The prefix is made at the first line:
// most entries log none. `url` must outlive the capture.
class LogCapture {
public:
    LogCapture(std::vector<std::string> &lines, std::size_t entryIndex, std::string_view url);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    void keep(const std::string &line);

private:
    std::vector<std::string> &lines_;
    std::size_t entryIndex_;
    std::string_view url_;
    std::string prefix_;
    LogCapture *outer_;
};

// Which field results get a failure report: those with a fault but an
// empty field, all of them, or none.
enum class ReportPolicy { Faults, All, None };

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
