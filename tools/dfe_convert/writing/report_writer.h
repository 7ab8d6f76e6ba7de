// The report of one converted entry: every field the conversion filled, the
// call results by name, and beside every value that did not convert the text
// that was recorded.
#ifndef DFE_CONVERT_REPORT_WRITER_H
#define DFE_CONVERT_REPORT_WRITER_H

#include <cstdint>
#include <optional>
#include <vector>

#include "conversion/entry_conversion.h"
#include "text/json_out.h"

namespace dfe_convert {

class CharsetText;

// {"code", "kinds", "faults"} with the names without their blanks.
void writeResult(JsonOut &json, int32_t result);
// The same, or null for a call that was not made.
void writeResult(JsonOut &json, const std::optional<int32_t> &result);

// A list of name/value objects, each with its recorded text where it did not
// convert; with `recordedIndex`, the element i names the recorded element
// that stands for it (recordedIndex[i] >= 0).
// With `charset`, a converted name or value whose text in that character set
// is not its bytes gets that text beside them ("nameText", "valueText").
void writePairs(JsonOut &json, const ConvertedEntry &c, const ListResult &list,
                const std::vector<int> *recordedIndex = nullptr, CharsetText *charset = nullptr);

// One entry object; `conversion` first when not null (one line of jsonl),
// then `file` when not null (a run of several inputs).
void writeReportEntry(JsonOut &json, const ConvertedEntry &converted, const char *conversion,
                      const std::string *file = nullptr);

}  // namespace dfe_convert

#endif
