// Encoding arbitrary bytes: the output follows the escape rule byte for
// byte, passes the format check, and decodes back to the input (up to its
// first NUL, where decoding ends).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "url_reference.h"
#include "urlencoding/url_codec.h"
#include "urlencoding/url_encoding_format_checker.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = chooseChunkSize(data[0]);
    std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    const int32_t kind = DFE_KIND_SEARCH_PATH;

    Buffer input = bufferOf(bytes);
    Buffer encoded{};
    dfe::OwnBlocks memory;
    int32_t result = dfe::encodeBuffer(&input, &encoded, kind, memory, chunk);
    if (bytes.empty()) {
        FUZZ_CHECK(result == DFE_FAULT_EMPTY_ENTITY_FIELD);
        FUZZ_CHECK(isEmpty(encoded));
        return 0;
    }
    FUZZ_CHECK(result == kind);
    FUZZ_CHECK(isTerminatedOutput(encoded));
    const std::string text = textOf(encoded);
    FUZZ_CHECK(text == reference::encode(bytes));
    FUZZ_CHECK(dfe::UrlEncodingFormatChecker::getInstance().isUrlEncoded(text));

    Buffer decoded{};
    FUZZ_CHECK(dfe::decodeBuffer(&encoded, &decoded, kind, memory, chunk) == kind);
    FUZZ_CHECK(isTerminatedOutput(decoded));
    FUZZ_CHECK(textOf(decoded) == bytes.substr(0, bytes.find('\0')));
    std::free(decoded.data);
    std::free(encoded.data);
    return 0;
}
