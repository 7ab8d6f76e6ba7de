#include "text/base64.h"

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
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Sized once; whole groups of three bytes in a tight loop, the last one or
// two bytes with padding.
void appendBase64(std::string &text, std::string_view bytes) {
    const std::size_t start = text.size();
    text.resize(start + (bytes.size() + 2) / 3 * 4);
    char *out = text.data() + start;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[group >> 12 & 0x3F];
        *out++ = kAlphabet[group >> 6 & 0x3F];
        *out++ = kAlphabet[group & 0x3F];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return;
    const uint32_t group = uint32_t{in[i]} << 16 | (left == 2 ? uint32_t{in[i + 1]} << 8 : 0u);
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[group >> 12 & 0x3F];
    *out++ = left == 2 ? kAlphabet[group >> 6 & 0x3F] : '=';
    *out = '=';
}

// For each character, its sextet already shifted into place for each of the
// four places of a group; a character outside the alphabet sets bit 31.
struct GroupTables {
    std::array<std::array<uint32_t, 256>, 4> place;
    GroupTables() {
        for (int c = 0; c < 256; ++c) {
            const int sextet = sextetOf(static_cast<char>(c));
            for (int k = 0; k < 4; ++k)
                place[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] =
                    sextet < 0 ? 0x80000000u : static_cast<uint32_t>(sextet) << (18 - 6 * k);
        }
    }
};

// Whole groups of four alphabet characters, the bulk of any base64 text,
// straight into `bytes`; answers how many characters it used.
static std::size_t decodeWholeGroups(std::string_view text, std::string &bytes) {
    static const GroupTables tables;
    const std::size_t groups = text.size() / 4;
    bytes.resize(groups * 3);
    char *out = bytes.data();
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const uint32_t group = tables.place[0][in[i]] | tables.place[1][in[i + 1]] |
                               tables.place[2][in[i + 2]] | tables.place[3][in[i + 3]];
        if (group & 0x80000000u) break;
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
        if (sextet < 0 || padding > 0) return std::nullopt;
        ++sextets;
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
    return bytes;
}

}  // namespace dfe_convert
