// Arbitrary bytes as a raw HTTP message, through the whole conversion of
// dfe-convert: the message parser, the entry read from it, both calls and
// every format that writes it (the HAR made of it among them), with the
// plug-in linked in. A message the reader refuses must be refused with one
// message; nothing else may escape. A message that decodes to --format http
// is encoded back, and must come back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry_run_fuzzing.h"
#include "reading/http_exchange.h"

using namespace entry_run_fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the format and the direction.
    const uint8_t selector = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    static const std::vector<const OutputFormat *> formats = formatsOf(kHttpInput);
    const OutputFormat *format = formats[(selector & 0x7) % formats.size()];
    const InputBytes input(bytes, "fuzz.http", false);
    if (format == &kHttpFormat && (selector & 0x8) == 0) checkFixedPoint(input, kHttpInput, format, kHttpMarkHeader, 1);
    else convert(input, kHttpInput, format, selector & 0x8 ? Direction::Encode : Direction::Decode, 1);
    return 0;
}
