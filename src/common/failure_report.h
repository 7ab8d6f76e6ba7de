// The failure report: one error line naming a conversion's kind and faults,
// with a dump of the start of its input.
#ifndef DFE_COMMON_FAILURE_REPORT_H
#define DFE_COMMON_FAILURE_REPORT_H

#include <cstdint>
#include <string>

#include "urlencoding_dfe.h"

namespace dfe {

constexpr size_t kDumpedBytesAtMost = 200;

// Hexadecimal lines of 16 bytes, then the bytes as text ('.' for any byte
// outside 0x20-0x7E). At most the first 200 bytes.
std::string dumpBuffer(const Buffer *input);

// Writes the report through the error log.
void writeFailureReport(const Buffer *input, int32_t kind, int32_t result);

}  // namespace dfe

#endif
