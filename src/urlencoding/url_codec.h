// The two field converters of URL encoding, and the two steps each is made
// of, so that a caller can size the output before any byte is written.
#ifndef DFE_URLENCODING_URL_CODEC_H
#define DFE_URLENCODING_URL_CODEC_H

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "urlencoding/plus_expansion.h"
#include "urlencoding/url_encoding_format_checker.h"
#include "urlencoding_dfe.h"

namespace dfe {

// Decodes URL-encoded input: '+' is a blank, '%HH' the byte HH, and the
// output ends before the first NUL. Answers the kind, 128 for empty input,
// 256 for input that is not URL-encoded, 16 when the unescaper gives nothing,
// 32 when memory runs out.
int32_t decodeBuffer(const Buffer *input, Buffer *output, int32_t kind,
                     void *hostContext, ConversionReporter *reporter);

// Encodes every byte but letters, digits and "-._~" as '%HH'. Answers the
// kind, 128 for empty input, 16 when the escaper gives nothing or the result
// would not fit a Buffer, 32 when memory runs out.
int32_t encodeBuffer(const Buffer *input, Buffer *output, int32_t kind,
                     void *hostContext, ConversionReporter *reporter);

// What the check of a decode found: where decoding ends (the first '%00' or
// the end), how many bytes it gives, and whether a '+' must become "%20".
struct DecodePlan {
    size_t end;
    size_t length;
    bool hasPlus;
};

// libcurl is handed at most this many input bytes per call: its escaper
// refuses large results and both functions take an int length. A chunk
// is at least 3 bytes, so that a '%HH' fits one, and at most 64 MiB; the
// two functions below bring any other size into that range.
constexpr size_t kDefaultCodecChunkSize = 64 * 1024;

// decodeBuffer and encodeBuffer with libcurl handed at most `chunk` input
// bytes a call; small chunks reach the edges where the input is cut.
int32_t decodeInChunks(const Buffer *input, Buffer *output, int32_t kind, size_t chunk);
int32_t encodeInChunks(const Buffer *input, Buffer *output, int32_t kind, size_t chunk);

// The two steps of decodeBuffer. The transform runs them once per field, so
// their common case is inline: a call apiece costs about what the check of
// a short header does.

// The check of a non-empty input by a built checker; answers as planDecode.
inline int32_t planDecodeWith(const UrlEncodingFormatChecker &checker, const Buffer *input,
                              int32_t kind, DecodePlan *plan) {
    UrlEncodedScan scan{};
    if (!checker.scanField(
            std::string_view(reinterpret_cast<const char *>(input->data), input->length), &scan))
        return DFE_FAULT_INCORRECT_INPUT_FORMAT;
    *plan = DecodePlan{scan.firstNulToken, scan.decodedLength, scan.hasPlus};
    return kind;
}

// The first decode builds the checker; answers as planDecode.
int32_t planDecodeBuildingTheChecker(const Buffer *input, int32_t kind, DecodePlan *plan);

// The check: answers the kind when the input will decode, else the field
// result decodeBuffer answers (128, 256, 16 or 32).
inline int32_t planDecode(const Buffer *input, int32_t kind, DecodePlan *plan) {
    if (input->length == 0 || input->data == nullptr) return DFE_FAULT_EMPTY_ENTITY_FIELD;
    const UrlEncodingFormatChecker *checker = UrlEncodingFormatChecker::builtInstance();
    if (checker == nullptr) return planDecodeBuildingTheChecker(input, kind, plan);
    return planDecodeWith(*checker, input, kind, plan);
}

// writeDecoded for input in several pieces or holding '+'.
int32_t writeDecodedInPieces(const Buffer *input, const DecodePlan &plan, uint8_t *out,
                             int32_t kind, PlusExpansion *scratch, size_t chunk);

// Unescapes a checked input into out, which holds plan.length + 1 bytes;
// the last becomes the NUL. Answers the kind, 16 or 32.
inline int32_t writeDecoded(const Buffer *input, const DecodePlan &plan, uint8_t *out,
                            int32_t kind, PlusExpansion *scratch,
                            size_t chunk = kDefaultCodecChunkSize) {
    if (plan.end == 0 || plan.end > chunk || plan.hasPlus)
        return writeDecodedInPieces(input, plan, out, kind, scratch, chunk);
    // Most fields: one call, straight from the input.
    int produced = 0;
    char *plain = curl_easy_unescape(nullptr, reinterpret_cast<const char *>(input->data),
                                     static_cast<int>(plan.end), &produced);
    if (plain == nullptr) return DFE_FAULT_ENGINE_FAILED;
    const bool whole = produced >= 0 && static_cast<size_t>(produced) == plan.length;
    if (whole) std::memcpy(out, plain, plan.length);
    curl_free(plain);
    if (!whole) return DFE_FAULT_ENGINE_FAILED;
    out[plan.length] = 0;
    return kind;
}

// The exact length of an encoding; answers the kind, 128 for empty input, 16
// when the result would not fit a Buffer.
int32_t planEncode(const Buffer *input, int32_t kind, size_t *length);

// writeEncoded for input in several pieces.
int32_t writeEncodedInPieces(const Buffer *input, size_t length, uint8_t *out, int32_t kind,
                             size_t chunk);

// Copies what an escaper that also escapes "-._~" gave, brought back to the
// one rule, into out when it has `length` bytes then. Answers as writeEncoded.
int32_t copyRestored(const char *escaped, size_t length, uint8_t *out, int32_t kind);

// Copies the escaper's text into out when it has the counted `length`, which
// is that of an escaper leaving "-._~" alone. Answers the kind, 16 or 32.
inline int32_t copyEscaped(const char *escaped, size_t length, uint8_t *out, int32_t kind) {
    if (strnlen(escaped, length + 1) != length) return copyRestored(escaped, length, out, kind);
    std::memcpy(out, escaped, length);
    return kind;
}

// Escapes the input into out, which holds length + 1 bytes; the last
// becomes the NUL. Answers the kind, 16 or 32.
inline int32_t writeEncoded(const Buffer *input, size_t length, uint8_t *out, int32_t kind,
                            size_t chunk = kDefaultCodecChunkSize) {
    if (input->length > chunk) return writeEncodedInPieces(input, length, out, kind, chunk);
    char *escaped = curl_easy_escape(nullptr, reinterpret_cast<const char *>(input->data),
                                     static_cast<int>(input->length));
    if (escaped == nullptr) return DFE_FAULT_ENGINE_FAILED;
    const int32_t result = copyEscaped(escaped, length, out, kind);
    curl_free(escaped);
    if (result == kind) out[length] = 0;
    return result;
}

}  // namespace dfe

#endif
