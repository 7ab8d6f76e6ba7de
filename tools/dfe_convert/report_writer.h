// The report of one converted entry: every field the conversion filled, the
// call results by name, and beside every value that did not convert the text
// that was recorded.
#ifndef DFE_CONVERT_REPORT_WRITER_H
#define DFE_CONVERT_REPORT_WRITER_H

#include <cstdint>
#include <optional>

#include "entry_conversion.h"
#include "json_out.h"

namespace dfe_convert {

// {"code", "kinds", "faults"} with the names without their blanks.
void writeResult(JsonOut &json, int32_t result);
// The same, or null for a call that was not made.
void writeResult(JsonOut &json, const std::optional<int32_t> &result);

// One entry object; `conversion` first when not null (one line of jsonl).
void writeReportEntry(JsonOut &json, const ConvertedEntry &converted, const char *conversion);

}  // namespace dfe_convert

#endif
