/*
 * Encodes bytes as base64 with `=` padding and decodes such text back. Decoding takes two stages:
 * a table-driven pass handles groups of four until one holds a character outside the alphabet,
 * then a slower loop takes the rest, where white space and padding are dealt with. Both stages use
 * the same character mapping.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace dfe_convert {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // The negative value lets the bulk decoder test four characters with a single OR.
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void appendBase64(std::string &text, std::string_view bytes) {
    // Rounds up to whole groups: 5 bytes need (5 + 2) / 3 * 4 = 8 characters.
    text.reserve(text.size() + (bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        // A group of n bytes gives n + 1 alphabet characters, then padding: the single byte 0x4D
        // becomes 0x4D0000 and is written as "TQ==".
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= n ? kAlphabet[group >> (18 - 6 * j) & 0x3F] : '=';
    }
}

// Whole groups of four alphabet characters, the bulk of any base64 text,
// straight into `bytes`; answers how many characters it used.
static std::size_t decodeWholeGroups(std::string_view text, std::string &bytes) {
    static const auto table = [] {
        std::array<int8_t, 256> values{};
        for (int c = 0; c < 256; ++c) values[static_cast<std::size_t>(c)] = static_cast<int8_t>(sextetOf(static_cast<char>(c)));
        return values;
    }();
    const std::size_t groups = text.size() / 4;
    // Sized for the most that can come out, as the loop writes through a raw pointer; the resize
    // after it cuts off what an early stop left unused.
    bytes.resize(groups * 3);
    char *out = bytes.data();
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const auto at = [&](std::size_t k) { return table[static_cast<unsigned char>(text[i + k])]; };
        const int a = at(0), b = at(1), c = at(2), d = at(3);
        if ((a | b | c | d) < 0) break;
        const uint32_t group = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *out++ = static_cast<char>(group >> 16);
        *out++ = static_cast<char>(group >> 8 & 0xFF);
        *out++ = static_cast<char>(group & 0xFF);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return i;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string bytes;
    const std::size_t used = decodeWholeGroups(text, bytes);
    // The groups decoded in bulk were whole: the counts below start at zero.
    text.remove_prefix(used);
    bytes.reserve(bytes.size() + text.size() / 4 * 3);
    uint32_t bits = 0;
    int bitCount = 0;
    std::size_t padding = 0;
    std::size_t sextets = 0;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int sextet = sextetOf(c);
        // Once padding has begun, only more padding or white space may follow.
        if (sextet < 0 || padding > 0) return std::nullopt;
        ++sextets;
        // Older bits may shift out at the top: only the low `bitCount` bits, at most 12 here, are
        // still wanted.
        bits = bits << 6 | static_cast<uint32_t>(sextet);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>(bits >> bitCount & 0xFF);
        }
    }
    // A last group of one sextet holds no whole byte; padding only fills a group.
    if (sextets % 4 == 1 || padding > 2 || (padding > 0 && (sextets + padding) % 4 != 0))
        return std::nullopt;
    // Bits short of a whole byte are dropped whatever their value, and padding may be absent:
    // "TQ==", "TR==" and "TQ" all give 0x4D.
    return bytes;
}

}  // namespace dfe_convert
