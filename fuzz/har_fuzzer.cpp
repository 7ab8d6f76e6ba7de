// Arbitrary bytes as a HAR file, through the whole conversion of dfe-convert:
// the outline scanner, the entry reader, both calls per entry and every
// output format, with the plug-in linked in; gzip input is inflated as the
// program does it. A file the reader refuses must be refused with one
// message; nothing else may escape. A file that decodes to a HAR is encoded
// back, and must come back byte for byte.
//
// Every input starts and joins the conversion's worker threads. Under the
// sanitizer runtime each thread ever started keeps about 200 bytes of its
// bookkeeping, so a long run's memory grows with the inputs run; replayed
// inputs keep nothing else, and the plug-in's own targets keep nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry_run_fuzzing.h"

using namespace entry_run_fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the format, the direction and the threads.
    const uint8_t selector = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    // Every format that writes a HAR's entries: the low two bits and the
    // high two pick it.
    static const std::vector<const OutputFormat *> formats = formatsOf(kHarInput);
    const OutputFormat *format = formats[((selector & 0x3) + 4 * (selector >> 6)) % formats.size()];
    try {
        // gzip that does not inflate is refused here.
        const InputBytes input(bytes, "fuzz.har", true);
        const unsigned jobs = selector & 0x8 ? 3 : 1;
        if (format == &kHarFormat && (selector & 0x4) == 0) checkFixedPoint(input, kHarInput, format, "_urlencoding", jobs);
        else convert(input, kHarInput, format, selector & 0x4 ? Direction::Encode : Direction::Decode, jobs);
    } catch (const InputError &error) {
        checkRefusal(error, "fuzz.har");
    }
    return 0;
}
