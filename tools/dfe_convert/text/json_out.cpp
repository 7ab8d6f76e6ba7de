#include "text/json_out.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <charconv>
#include <cmath>
#include <cstring>

#include "text/base64.h"
#include "text/utf8.h"

namespace dfe_convert {

namespace {

// Whether any of the 8 bytes of `word` is a control byte, '"' or '\\'.
bool needsEscape(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    const auto hasZero = [&](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const uint64_t below32 = (word - kOnes * 0x20) & ~word & kHighs;
    return (below32 | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'))) != 0;
}

bool needsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// The offset of the first byte at or after `from` that needs an escape, else
// the size. Runs of plain text are passed over 16 or 8 bytes at a time.
std::size_t nextToEscape(std::string_view text, std::size_t from) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + from));
        // A byte at most 0x1F is its maximum with 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
        const __m128i found =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (_mm_movemask_epi8(found) != 0) break;
    }
#endif
    for (; from + 8 <= text.size(); from += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + from, 8);
        if (needsEscape(word)) break;
    }
    while (from < text.size() && !needsEscape(static_cast<unsigned char>(text[from]))) ++from;
    return from;
}

void appendEscape(std::string &out, unsigned char byte) {
    static const char kHex[] = "0123456789abcdef";
    switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            out.append(escape, sizeof escape);
        }
    }
}

}  // namespace

// The plain runs between escapes are appended whole; most text is one run.
void appendJsonString(std::string &out, std::string_view text) {
    std::size_t run = 0;
    std::size_t escape = nextToEscape(text, 0);
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    while (escape < text.size()) {
        out.append(text.data() + run, escape - run);
        appendEscape(out, static_cast<unsigned char>(text[escape]));
        run = escape + 1;
        escape = nextToEscape(text, run);
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void JsonOut::newline() {
    if (indent_ == 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent_ * depth_), ' ');
}

void JsonOut::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ += ',';
    empty_.back() = false;
    newline();
}

JsonOut &JsonOut::open(char bracket) {
    beforeValue();
    out_ += bracket;
    empty_.push_back(true);
    ++depth_;
    return *this;
}

JsonOut &JsonOut::close(char bracket) {
    --depth_;
    if (!empty_.back()) newline();
    empty_.pop_back();
    out_ += bracket;
    return *this;
}

JsonOut &JsonOut::beginObject() { return open('{'); }
JsonOut &JsonOut::endObject() { return close('}'); }
JsonOut &JsonOut::beginArray() { return open('['); }
JsonOut &JsonOut::endArray() { return close(']'); }

JsonOut &JsonOut::key(std::string_view name) {
    beforeValue();
    appendJsonString(out_, name);
    out_ += indent_ == 0 ? ":" : ": ";
    afterKey_ = true;
    return *this;
}

JsonOut &JsonOut::string(std::string_view text) {
    beforeValue();
    appendJsonString(out_, text);
    return *this;
}

JsonOut &JsonOut::bytes(std::string_view data) {
    if (isValidUtf8(data)) return string(data);
    return beginObject().key("base64").base64(data).endObject();
}

// The base64 alphabet needs no JSON escape.
JsonOut &JsonOut::base64(std::string_view data) {
    beforeValue();
    out_ += '"';
    appendBase64(out_, data);
    out_ += '"';
    return *this;
}

JsonOut &JsonOut::null() { return raw("null"); }
JsonOut &JsonOut::boolean(bool value) { return raw(value ? "true" : "false"); }

template <typename Number>
static void appendNumber(std::string &out, Number value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

JsonOut &JsonOut::bytesOrNull(const std::optional<std::string> &data) {
    return data ? bytes(*data) : null();
}

JsonOut &JsonOut::numberOrNull(const std::optional<int64_t> &value) {
    return value ? number(*value) : null();
}

JsonOut &JsonOut::number(int64_t value) {
    beforeValue();
    appendNumber(out_, value);
    return *this;
}

JsonOut &JsonOut::number(uint64_t value) {
    beforeValue();
    appendNumber(out_, value);
    return *this;
}

JsonOut &JsonOut::number(double value) {
    beforeValue();
    // Shortest text that reads back as the same double.
    if (std::isfinite(value)) appendNumber(out_, value);
    else out_ += "null";
    return *this;
}

JsonOut &JsonOut::raw(std::string_view json) {
    beforeValue();
    out_ += json;
    return *this;
}

JsonOut &JsonOut::separateValue() {
    beforeValue();
    return *this;
}

}  // namespace dfe_convert
