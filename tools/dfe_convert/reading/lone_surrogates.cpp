#include "reading/lone_surrogates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace dfe_convert {
namespace {

// The private-use area holds 25 blocks of 256 code points; the markers of
// one entry are the first 129 of one block.
constexpr char32_t kPrivateUseFirst = 0xE000;
constexpr char32_t kPrivateUseLast = 0xF8FF;
constexpr std::size_t kBlockCount = 25;
constexpr char32_t kOtherSurrogate = 0x80;  // after the 128 bytes
constexpr char kReplacement[] = "\xEF\xBF\xBD";

using UsedBlocks = std::array<bool, kBlockCount>;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of the \uXXXX escape at `at`, or -1.
long escapeAt(std::string_view json, std::size_t at) {
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
    long code = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigit(json[i]);
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

bool isHigh(long code) { return code >= 0xD800 && code <= 0xDBFF; }
bool isLow(long code) { return code >= 0xDC00 && code <= 0xDFFF; }

void noteUse(UsedBlocks &used, char32_t code) {
    if (code >= kPrivateUseFirst && code <= kPrivateUseLast) used[(code - kPrivateUseFirst) >> 8] = true;
}

// The code point of the three-byte UTF-8 sequence at `at`, or 0.
char32_t threeByteAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (at + 3 > text.size() || (byte(at) & 0xF0) != 0xE0) return 0;
    return static_cast<char32_t>(((byte(at) & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) |
                                 (byte(at + 2) & 0x3F));
}

struct Lone {
    std::size_t at;
    long code;
};

}  // namespace

LoneSurrogates::LoneSurrogates(std::string text, char32_t base) : text_(text), base_(base) {}

// Gives nullopt both when there is nothing to replace and when all 25 blocks are in use.
std::optional<LoneSurrogates> LoneSurrogates::replaceIn(std::string_view json) {
    std::vector<Lone> lone;
    UsedBlocks used{};
    for (std::size_t i = 0; i < json.size();) {
        if (json[i] != '\\') {
            noteUse(used, threeByteAt(json, i));
            ++i;
            continue;
        }
        const long code = escapeAt(json, i);
        if (code < 0) {
            // Stepping over both bytes keeps an escaped backslash followed by "uD800" from being
            // read as an escape.
            i += 2;  // any other escape, or one the parser will refuse
        } else if (isHigh(code) && isLow(escapeAt(json, i + 6))) {
            i += 12;
        } else {
            // Only six bytes are passed, so after a lone high surrogate the next escape is judged
            // by itself and may still open a valid pair.
            if (isHigh(code) || isLow(code)) lone.push_back({i, code});
            noteUse(used, static_cast<char32_t>(code));
            i += 6;
        }
    }
    const auto freeBlock = std::find(used.begin(), used.end(), false);
    if (lone.empty() || freeBlock == used.end()) return std::nullopt;
    const char32_t base = kPrivateUseFirst + (static_cast<char32_t>(freeBlock - used.begin()) << 8);
    std::string text(json);
    for (const Lone &escape : lone) {
        const bool isByte = escape.code >= 0xDC80 && escape.code <= 0xDCFF;
        const char32_t marker = base + (isByte ? static_cast<char32_t>(escape.code - 0xDC80) : kOtherSurrogate);
        char written[7];
        std::snprintf(written, sizeof written, "\\u%04X", static_cast<unsigned>(marker));
        // Marker and escape are both six characters, so the offsets in `lone` stay right and
        // positions in the copy match the original.
        text.replace(escape.at, 6, written, 6);
    }
    return LoneSurrogates(std::move(text), base);
}

std::optional<std::string> LoneSurrogates::stringBytes(std::string_view token) {
    // Most strings have no escape: their bytes are what stands between the quotes.
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
        token.find('\\') == std::string_view::npos)
        return std::string(token.substr(1, token.size() - 2));
    const std::optional<LoneSurrogates> repaired = replaceIn(token);
    const simdjson::padded_string plain = repaired ? simdjson::padded_string() : simdjson::padded_string(token);
    simdjson::dom::parser parser;
    std::string_view decoded;
    if (parser.parse(repaired ? repaired->text() : plain).get_string().get(decoded) != simdjson::SUCCESS)
        return std::nullopt;
    if (!repaired) return std::string(decoded);
    return std::string(repaired->restore(decoded, ""));
}

bool LoneSurrogates::heldIn(std::string_view json) {
    return json.find("\\u") != std::string_view::npos && replaceIn(json).has_value();
}

// Without a marker the result is `decoded` itself, uncopied; otherwise it views a string held in
// `restored_`, so it must not outlive this object. Restored bytes from 0x80 to 0xFF need not form
// valid UTF-8.
std::string_view LoneSurrogates::restore(std::string_view decoded, const std::string &pointer) const {
    const auto markerAt = [&](std::size_t at) -> long {
        const char32_t code = threeByteAt(decoded, at);
        return code >= base_ && code <= base_ + kOtherSurrogate ? static_cast<long>(code - base_) : -1;
    };
    std::size_t first = 0;
    while (first < decoded.size() && markerAt(first) < 0) ++first;
    if (first == decoded.size()) return decoded;
    std::string bytes(decoded.substr(0, first));
    bool replaced = false;
    for (std::size_t i = first; i < decoded.size();) {
        const long marker = markerAt(i);
        if (marker < 0) {
            bytes += decoded[i++];
            continue;
        }
        if (marker == static_cast<long>(kOtherSurrogate)) {
            bytes += kReplacement;
            replaced = true;
        } else {
            bytes += static_cast<char>(0x80 + marker);
        }
        i += 3;
    }
    if (replaced) {
        // One warning per pointer, however many escapes the value holds or how often it is
        // restored.
        const std::string warning = "at " + pointer + ": a lone surrogate escape, read as U+FFFD";
        if (std::find(warnings_.begin(), warnings_.end(), warning) == warnings_.end())
            warnings_.push_back(warning);
    }
    restored_.push_back(std::move(bytes));
    return restored_.back();
}

}  // namespace dfe_convert
