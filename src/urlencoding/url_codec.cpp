#include "urlencoding/url_codec.h"

#include <curl/curl.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "common/fault_guard.h"
#include "urlencoding/replace_all.h"
#include "urlencoding/short_bytes.h"
#include "urlencoding/url_encoding_format_checker.h"
#include "urlencoding/url_rule.h"

namespace dfe {
namespace {

bool isEmpty(const Buffer *buffer) { return buffer->length == 0 || buffer->data == nullptr; }

// What the check of a decode found: where decoding ends (the first '%00' or
// the end), how many bytes it gives, and whether a '+' must become "%20".
struct DecodePlan {
    size_t end;
    size_t length;
    bool hasPlus;
};

// Owns a string that libcurl allocated.
struct CurlString {
    char *text;
    explicit CurlString(char *t) : text(t) {}
    ~CurlString() { curl_free(text); }
    CurlString(const CurlString &) = delete;
    CurlString &operator=(const CurlString &) = delete;
};

// Below 3 a '%HH' could not fit a chunk; above 64 MiB libcurl's int
// lengths come close.
size_t usableChunk(size_t chunk) { return std::clamp<size_t>(chunk, 3, 64u * 1024 * 1024); }

// A decode chunk must not split a '%HH'; in checked text every '%' opens one.
size_t decodeChunkEnd(const char *text, size_t end, size_t limit) {
    if (end >= limit) return limit;
    if (text[end - 1] == '%') return end - 1;
    if (text[end - 2] == '%') return end - 2;
    return end;
}

// A short field's bytes by loads that overlap: a call to memcpy costs more.
void copyBytes(uint8_t *to, const char *from, size_t n) {
    if (n <= 16)
        short_bytes::copy(to, from, n);
    else
        std::memcpy(to, from, n);
}

// Unescapes piece[0, length) into out, which has `room` bytes left; answers
// the bytes written, -1 when libcurl gave nothing or more than the room.
long long unescapeChunk(const char *piece, size_t length, uint8_t *out, size_t room) {
    int produced = 0;
    CurlString plain(curl_easy_unescape(nullptr, piece, static_cast<int>(length), &produced));
    if (plain.text == nullptr || produced < 0 || static_cast<size_t>(produced) > room) return -1;
    copyBytes(out, plain.text, static_cast<size_t>(produced));
    return produced;
}

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// 1 in every lane whose byte takes three, 0 where it stays. A table lookup
// per byte would cost several times more than the compiler's vector compares.
Bytes16 escapedLanes(Bytes16 v) {
    return 1 + (Bytes16)url_rule::staysAsIs(v);  // a staying lane is all ones: 1 + 0xFF wraps to 0
}

size_t sumLanes(Bytes16 counts) {
#ifdef __SSE2__
    const __m128i sums = _mm_sad_epu8((__m128i)counts, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si64(sums) +
                               _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#else
    size_t sum = 0;
    for (int lane = 0; lane < 16; ++lane) sum += counts[lane];
    return sum;
#endif
}

// The bytes of bytes[0, length) that take three: 16 at a time, the rest
// by two loads that overlap or byte by byte (for a short field, padding it
// into a vector costs more).
size_t countEscaped(const uint8_t *bytes, size_t length) {
    size_t escaped = 0, i = 0;
    while (length - i >= 16) {
        Bytes16 counts = {};  // byte-wide, so emptied every 255 rounds
        for (int round = 0; round < 255 && length - i >= 16; ++round, i += 16) {
            Bytes16 v;
            std::memcpy(&v, bytes + i, 16);
            counts += escapedLanes(v);
        }
        escaped += sumLanes(counts);
    }
    if (length - i >= 8) return escaped + short_bytes::escapedIn(bytes + i, length - i);
    for (; i < length; ++i) escaped += url_rule::staysAsIs(bytes[i]) ? 0 : 1;
    return escaped;
}

size_t encodedLength(const uint8_t *bytes, size_t length) {
    return length + 2 * countEscaped(bytes, length);
}

// Escapers that also escape "-._~" are brought back to the one rule.
std::string restoreUnreserved(std::string_view escaped) {
    std::string text(escaped);
    for (const char *mark = url_rule::kMarks; *mark != 0; ++mark)
        text = replaceAll(text, url_rule::escapeOf(static_cast<uint8_t>(*mark)).text,
                          std::string_view(mark, 1));
    return text;
}

// Copies what an escaper that also escapes "-._~" gave, brought back to the
// one rule, into out when it has `length` bytes then. Cold: libcurl leaves
// "-._~" alone, so only another escaper takes this way.
__attribute__((noinline, cold)) int32_t copyRestored(const char *escaped, size_t length,
                                                     uint8_t *out, int32_t kind) {
    const std::string text = restoreUnreserved(escaped);
    if (text.size() != length) return DFE_FAULT_ENGINE_FAILED;
    std::memcpy(out, text.data(), length);
    return kind;
}

// Copies the escaper's text into out when it has the counted `length`, which
// is that of an escaper leaving "-._~" alone.
__attribute__((always_inline)) inline int32_t copyEscaped(const char *escaped, size_t length,
                                                          uint8_t *out, int32_t kind) {
    if (strnlen(escaped, length + 1) != length) return copyRestored(escaped, length, out, kind);
    copyBytes(out, escaped, length);
    return kind;
}

// Escapes bytes[0, length) into out, which has exactly `expected` bytes left.
// Always inline, as is the copy after it: flattening alone leaves both calls
// in the encoder, and a short field pays more for them than for their work.
__attribute__((always_inline)) inline int32_t escapeChunk(const uint8_t *bytes, size_t length,
                                                          size_t expected, uint8_t *out,
                                                          int32_t kind) {
    CurlString escaped(curl_easy_escape(nullptr, reinterpret_cast<const char *>(bytes),
                                        static_cast<int>(length)));
    if (escaped.text == nullptr) return DFE_FAULT_ENGINE_FAILED;
    return copyEscaped(escaped.text, expected, out, kind);
}

// writeEncoded() of a field longer than a chunk. Out of line, so that the
// encoder of most fields does not carry this loop's registers.
__attribute__((noinline)) int32_t writeEncodedInPieces(const Buffer *input, size_t length,
                                                       uint8_t *out, int32_t kind, size_t chunk) {
    const size_t n = input->length;
    size_t written = 0;
    for (size_t from = 0; from < n; from += chunk) {
        const size_t piece = std::min(chunk, n - from);
        const size_t width = encodedLength(input->data + from, piece);
        const int32_t result = escapeChunk(input->data + from, piece, width, out + written, kind);
        if (result != kind) return result;
        written += width;
    }
    if (written != length) return DFE_FAULT_ENGINE_FAILED;
    out[length] = 0;
    return kind;
}

// Escapes the input into out, which holds length + 1 bytes; the last
// becomes the NUL.
int32_t writeEncoded(const Buffer *input, size_t length, uint8_t *out, int32_t kind,
                     size_t chunk) {
    if (input->length > chunk) return writeEncodedInPieces(input, length, out, kind, chunk);
    // Most fields: one piece, whose length was counted; no loop to walk.
    const int32_t result = escapeChunk(input->data, input->length, length, out, kind);
    out[length] = 0;
    return result;
}

// The check of a non-empty input by a built checker.
inline int32_t planDecodeWith(const UrlEncodingFormatChecker &checker, const Buffer *input,
                              int32_t kind, DecodePlan *plan) {
    UrlEncodedScan scan{};
    if (!checker.scanField(
            std::string_view(reinterpret_cast<const char *>(input->data), input->length), &scan))
        return DFE_FAULT_INCORRECT_INPUT_FORMAT;
    *plan = DecodePlan{scan.firstNulToken, scan.decodedLength, scan.hasPlus};
    return kind;
}

// The first decode builds the checker, which may fail. Out of line, so that
// the check of every later field stays inline in the decoder.
__attribute__((noinline)) int32_t planDecodeBuildingTheChecker(const Buffer *input, int32_t kind,
                                                               DecodePlan *plan) {
    return fieldResultOf([&] {
        return planDecodeWith(UrlEncodingFormatChecker::getInstance(), input, kind, plan);
    });
}

// The check of a non-empty input: answers the kind when it will decode,
// else 256, or 16 or 32 when the checker this first decode builds cannot be.
int32_t planDecode(const Buffer *input, int32_t kind, DecodePlan *plan) {
    if (const UrlEncodingFormatChecker *checker = UrlEncodingFormatChecker::builtInstance())
        return planDecodeWith(*checker, input, kind, plan);
    return planDecodeBuildingTheChecker(input, kind, plan);
}

// writeDecoded() of a field in pieces or holding '+'. Out of line, so that
// the decoder of most fields does not carry this loop's registers.
__attribute__((noinline)) int32_t writeDecodedInPieces(const char *text, const DecodePlan &plan,
                                                       uint8_t *out, int32_t kind,
                                                       PlusExpansion *scratch, size_t chunk) {
    size_t written = 0;
    for (size_t from = 0; from < plan.end;) {
        const size_t to = decodeChunkEnd(text, from + chunk, plan.end);
        size_t length = to - from;
        const char *piece = plan.hasPlus ? scratch->expand(text + from, &length) : text + from;
        if (piece == nullptr) return DFE_FAULT_INSUFFICIENT_MEMORY;
        long long produced = unescapeChunk(piece, length, out + written, plan.length - written);
        if (produced < 0) return DFE_FAULT_ENGINE_FAILED;
        written += static_cast<size_t>(produced);
        from = to;
    }
    if (written != plan.length) return DFE_FAULT_ENGINE_FAILED;
    out[written] = 0;
    return kind;
}

// Unescapes a checked input into out, which holds plan.length + 1 bytes;
// the last becomes the NUL.
int32_t writeDecoded(const Buffer *input, const DecodePlan &plan, uint8_t *out, int32_t kind,
                     PlusExpansion *scratch, size_t chunk) {
    const char *text = reinterpret_cast<const char *>(input->data);
    if (plan.end - 1 >= chunk || plan.hasPlus)
        return writeDecodedInPieces(text, plan, out, kind, scratch, chunk);
    // Most fields: one piece, the text as it is; no loop to walk. (An end of
    // 0 wraps and goes on: libcurl reads a length 0 as strlen.)
    if (unescapeChunk(text, plan.end, out, plan.length) != static_cast<long long>(plan.length))
        return DFE_FAULT_ENGINE_FAILED;
    out[plan.length] = 0;
    return kind;
}

// Hands out the room memory gives for length + 1 bytes once write() filled
// it; gives it back when write() fails.
template <typename Write>
int32_t fillOutput(size_t length, Buffer *output, int32_t kind, FieldMemory &memory,
                   Write write) {
    uint8_t *bytes = memory.room(length + 1);
    if (bytes == nullptr) return DFE_FAULT_INSUFFICIENT_MEMORY;
    const int32_t result = fieldResultOf([&] { return write(bytes); });
    if (result != kind) {
        memory.unused(bytes);
        return result;
    }
    memory.handedOut();
    output->data = bytes;
    output->length = static_cast<uint32_t>(length);
    return kind;
}

}  // namespace

__attribute__((flatten)) bool countEncoding(const Buffer *input, size_t *length) {
    *length = encodedLength(input->data, input->length);
    return *length <= std::numeric_limits<uint32_t>::max();
}

// Flattened: -O2, the package's level, would leave the check and the
// unescape of a short field as calls of their own, which cost it more than
// their work.
__attribute__((flatten)) int32_t decodeBuffer(const Buffer *input, Buffer *output, int32_t kind,
                                              FieldMemory &memory, size_t chunk) {
    output->data = nullptr;
    output->length = 0;
    if (isEmpty(input)) return DFE_FAULT_EMPTY_ENTITY_FIELD;
    DecodePlan plan{};
    const int32_t result = planDecode(input, kind, &plan);
    if (result != kind) return result;
    return fillOutput(plan.length, output, kind, memory, [&](uint8_t *out) {
        return writeDecoded(input, plan, out, kind, &memory.plusScratch, usableChunk(chunk));
    });
}

__attribute__((flatten)) int32_t encodeBuffer(const Buffer *input, Buffer *output, int32_t kind,
                                              FieldMemory &memory, size_t chunk) {
    if (isEmpty(input)) {
        output->data = nullptr;
        output->length = 0;
        return DFE_FAULT_EMPTY_ENTITY_FIELD;
    }
    size_t length = 0;
    if (!memory.countedEncoding(&length) && !countEncoding(input, &length))
        return DFE_FAULT_ENGINE_FAILED;
    return fillOutput(length, output, kind, memory, [&](uint8_t *out) {
        return writeEncoded(input, length, out, kind, usableChunk(chunk));
    });
}

}  // namespace dfe
