// A second, deliberately naive URL codec that the fuzz targets hold the
// plug-in's codec against. It shares no code with src/: a byte at a time,
// no tables, no chunks, no libcurl.
#ifndef DFE_FUZZ_URL_REFERENCE_H
#define DFE_FUZZ_URL_REFERENCE_H

#include <optional>
#include <string>
#include <string_view>

namespace reference {

inline bool isAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline bool isPlainToken(unsigned char c) {
    return isAlnum(c) || c == '+' || c == '-' || c == '_' || c == '~' || c == '.';
}

// The decoded bytes, or nothing when the text is not URL-encoded: only
// letters, digits, "+-_~." and '%HH' naming a byte that is not a letter or
// a digit. '+' is a blank, and the result ends before the first NUL.
inline std::optional<std::string> decode(std::string_view text) {
    std::string out;
    bool ended = false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char byte;
        if (c == '%') {
            if (text.size() - i < 3) return std::nullopt;
            int hi = hexValue(static_cast<unsigned char>(text[i + 1]));
            int lo = hexValue(static_cast<unsigned char>(text[i + 2]));
            if (hi < 0 || lo < 0) return std::nullopt;
            byte = static_cast<unsigned char>(hi * 16 + lo);
            if (isAlnum(byte)) return std::nullopt;
            i += 2;
        } else if (isPlainToken(c)) {
            byte = c == '+' ? ' ' : c;
        } else {
            return std::nullopt;
        }
        if (byte == 0) ended = true;
        if (!ended) out.push_back(static_cast<char>(byte));
    }
    return out;
}

// Letters, digits and "-._~" stay; every other byte is '%HH', upper case.
inline std::string encode(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

}  // namespace reference

#endif
