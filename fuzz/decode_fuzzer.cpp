// Decoding arbitrary bytes: the answer, the output and the format check all
// agree with the reference decoder, whatever the chunk size.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "url_reference.h"
#include "urlencoding/url_codec.h"
#include "urlencoding/url_encoding_format_checker.h"

using namespace fuzz_support;

// The first byte only chooses the chunk size and the rest is the text to decode, so the same text
// can be tried under different chunks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = chooseChunkSize(data[0]);
    std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    const int32_t kind = DFE_KIND_REQUEST_BODY;

    Buffer input = bufferOf(text);
    // A non-null start makes an output left untouched fail the isEmpty() checks below.
    Buffer output{reinterpret_cast<uint8_t *>(&output), 12345};  // must be cleared
    dfe::OwnBlocks memory;
    int32_t result = dfe::decodeBuffer(&input, &output, kind, memory, chunk);

    // A single input byte leaves no text; that is answered with the empty-field fault, not with
    // the one for malformed input.
    if (text.empty()) {
        FUZZ_CHECK(result == DFE_FAULT_EMPTY_ENTITY_FIELD);
        FUZZ_CHECK(isEmpty(output));
        return 0;
    }
    auto expected = reference::decode(text);
    FUZZ_CHECK(dfe::UrlEncodingFormatChecker::getInstance().isUrlEncoded(text) ==
               expected.has_value());
    if (!expected) {
        FUZZ_CHECK(result == DFE_FAULT_INCORRECT_INPUT_FORMAT);
        FUZZ_CHECK(isEmpty(output));
        return 0;
    }
    // Success is the kind alone, without fault bits; only on this path is there an output block to
    // free.
    FUZZ_CHECK(result == kind);
    FUZZ_CHECK(isTerminatedOutput(output));
    FUZZ_CHECK(textOf(output) == *expected);
    std::free(output.data);
    return 0;
}
