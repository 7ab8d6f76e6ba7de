/*
 * Turns one failed conversion into a single error line for the registered logger, with the kind
 * and fault names looked up from their codes and the start of the input dumped twice, as
 * hexadecimal and as text.
 */
#include "common/failure_report.h"

#include "contract/code_names.h"
#include "common/host_log.h"

namespace dfe {

std::string dumpBuffer(const Buffer *input) {
    size_t n = input->length < kDumpedBytesAtMost ? input->length : kDumpedBytesAtMost;
    // A null data pointer is answered like a zero length, before any byte is read; input itself
    // must not be null.
    if (n == 0 || input->data == nullptr) return "Dumped buffer not available.\n";

    static const char hexDigits[] = "0123456789ABCDEF";
    std::string dump;
    dump.reserve(1000);  // the longest dump takes 802 bytes
    for (size_t i = 0; i < n; ++i) {
        uint8_t byte = input->data[i];
        dump += hexDigits[byte >> 4];
        dump += hexDigits[byte & 0x0F];
        dump += (i % 16 == 15) ? '\n' : ' ';
    }
    // A full dump ends its hexadecimal part mid-line, as 200 % 16 is 8: 600 characters, this
    // newline and 200 text characters make 801, plus the closing NUL.
    if (n % 16 != 0) dump += '\n';
    for (size_t i = 0; i < n; ++i) {
        uint8_t byte = input->data[i];
        dump += (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.';
    }
    return dump;
}

void writeFailureReport(const Buffer *input, int32_t kind, int32_t result) {
    if (!loggerRegistered()) return;  // nobody would read it
    std::string faults, kinds;
    appendNames(faults, kFaultNames, result);
    appendNames(kinds, kKindNames, kind);
    std::string dump = dumpBuffer(input);
    logError("Conversion of %s failed. Fault(s): %s. \nStart dump of original buffer( maximum 200 "
             "bytes ) in hexadecimal and text formats: \n%s\nEnd dump of original buffer.\n",
             kinds.c_str(), faults.c_str(), dump.c_str());
}

}  // namespace dfe
