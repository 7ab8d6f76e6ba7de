/*
 * Builds JSON text by appending to one string, with commas, line breaks and indentation derived
 * from a small state. A stack holds, for each open container, whether it is still empty, and a
 * flag says that a key has just been written. Values and keys pass through beforeValue(), which
 * reads and updates that state, so callers only have to pair each begin with its end and write a
 * key before each member's value.
 */
#include "json_out.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base64.h"
#include "utf8.h"

namespace dfe_convert {

namespace {

// Whether any of the 8 bytes of `word` is a control byte, '"' or '\\'.
bool needsEscape(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    const auto hasZero = [&](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // A byte below 0x20 borrows into its top bit: 0x0A - 0x20 leaves 0xEA. Bytes from 0x80 up are
    // masked out by ~word. A borrow can flag a neighbour too, but only when some byte really is
    // below 0x20, so the yes or no stays exact.
    const uint64_t below32 = (word - kOnes * 0x20) & ~word & kHighs;
    // XOR turns a matching byte into zero, which hasZero finds.
    return (below32 | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'))) != 0;
}

}  // namespace

void appendJsonString(std::string &out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Long runs of plain text are passed over eight bytes at a time.
        while (i + 8 <= text.size()) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (needsEscape(word)) break;
            i += 8;
        }
        // The skip above may stop exactly at the end of the text, where text[i] must not be read.
        if (i >= text.size()) break;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        // Copies the plain run before the escape: for ab"c it appends ab, then the escaped quote,
        // and c follows after the loop.
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
        }
    }
    out.append(text, plain, text.size() - plain);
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
    // Before the push, so that the comma is decided by the enclosing container.
    beforeValue();
    out_ += bracket;
    empty_.push_back(true);
    ++depth_;
    return *this;
}

JsonOut &JsonOut::close(char bracket) {
    // Lowered first, so that the closing bracket is indented like the line that opened it; an
    // empty container stays {} or [].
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
    // 32 characters hold any of the three types; the longest double takes 24.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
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

// Appended unescaped, so json must be one complete JSON value.
JsonOut &JsonOut::raw(std::string_view json) {
    beforeValue();
    out_ += json;
    return *this;
}

}  // namespace dfe_convert
