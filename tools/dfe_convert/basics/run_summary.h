// What a run converted and which faults it saw, for the summary line and
// for --strict.
#ifndef DFE_CONVERT_RUN_SUMMARY_H
#define DFE_CONVERT_RUN_SUMMARY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dfe_convert {

enum Part {
    kRequestHeaders,
    kRequestCookies,
    kRequestBody,
    kResponseHeaders,
    kResponseBody,
    kSearchPath,
    kQueryParameters,
    kFormParameters,
    kPartCount
};

// "request headers", ...
const char *partName(Part part);

struct RunSummary {
    std::size_t entries = 0;
    std::size_t withoutResponse = 0;  // request-only entries
    std::array<std::size_t, kPartCount> converted{};
    std::array<std::size_t, 10> faults{};  // calls carrying each fault bit
    int32_t faultsSeen = 0;
    std::size_t editsNotCarried = 0;  // each named in a warning
    // Entries with a value cut at %00, and with a lone surrogate escape
    // read as U+FFFD: problems that no call result says.
    std::size_t cutEntries = 0, surrogateEntries = 0;
    // What made a --strict run fail: the first entry with a counted fault.
    std::string strictFailure;

    void addCall(int32_t result);
    void add(const RunSummary &other);
    // The calls carrying each fault seen but an empty field, by the fault's
    // trimmed name, in table order.
    std::vector<std::pair<std::string, std::size_t>> faultCounts() const;
    // The calls carrying each fault that means something went wrong, in the
    // words a user reads ("name not converted", "conversion engine failed"),
    // in table order: all but an empty field and a value left as recorded
    // because it is not URL-encoded, which are what a recording holds.
    std::vector<std::pair<std::string, std::size_t>> problemCounts() const;
    // The calls that left a value as recorded as it is not URL-encoded.
    std::size_t notUrlEncoded() const;
    // "3 entries; converted: request headers 4, ...; problems: WORDS 1 call, ...;
    // left as recorded, not URL-encoded: 3 calls", the last part only when
    // there are such calls, "problems: none" when nothing went wrong.
    // With `decoding`, its parts are "decoded:", else "encoded:".
    std::string line(bool decoding = true) const;
};

// "entry 3 (URL) carried fault 16 (DFE conversion engine failed)": the
// faults of `strictFaults` that `faults` carries, by number and name.
std::string strictFailureOf(std::size_t index, const std::string &url, int32_t faults,
                            int32_t strictFaults);

// "\rdfe-convert: N entries, P%" on stderr while a long run goes on, when
// stderr is a terminal.
class Progress {
public:
    explicit Progress(bool enabled);
    void show(std::size_t entries, std::size_t done, std::size_t total);
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    int64_t start_;
    int64_t last_ = 0;
};

}  // namespace dfe_convert

#endif
