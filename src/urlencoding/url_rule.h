// The URL escape rule, the one place it is written: which bytes stay as they
// are, which stand alone in URL-encoded text, and which '%HH' it may hold.
// The checker's tables, the encoder's length count and the vector scan's
// constants all derive from here; the checker's construction proves that
// its tables agree with the tokens libcurl's escaper gives.
#ifndef DFE_URLENCODING_URL_RULE_H
#define DFE_URLENCODING_URL_RULE_H

#include <array>
#include <cstdint>

namespace dfe::url_rule {

// Written once for a byte and for a vector of bytes (the compiler's vector
// extension, lane by lane), so that the encoder's count tests what the
// tables hold. A vector answers all ones in a lane for yes, 0 for no.
template <typename Bytes>
constexpr auto isLetterOrDigit(Bytes c) {
    const Bytes letter = (Bytes)((c | 0x20) - 'a');
    const Bytes digit = (Bytes)(c - '0');
    return (letter < 26) | (digit < 10);
}

// The marks that stay; some escapers escape them too.
template <typename Bytes>
constexpr auto isMark(Bytes c) {
    return (c == '-') | (c == '.') | (c == '_') | (c == '~');
}

// The bytes escaping leaves as they are; every other takes three.
template <typename Bytes>
constexpr auto staysAsIs(Bytes c) {
    return isLetterOrDigit(c) | isMark(c);
}

// The marks in the order the restore step brings them back.
inline constexpr char kMarks[] = "-_~.";

// What a byte is to the rule.
enum ByteClass : uint8_t {
    kEscaped,        // becomes '%HH', and that escape is valid input
    kLetterOrDigit,  // stays; its escape is not valid input
    kMark,           // stays; its escape is valid input too
    kPlus,           // becomes '%2B'; in input it stands alone for a blank
    kPercent,        // becomes '%25'; in input it begins an escape
};

constexpr std::array<uint8_t, 256> byteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<uint8_t>(c);
        classes[c] = isLetterOrDigit(byte) ? kLetterOrDigit
                     : isMark(byte)        ? kMark
                     : c == '+'            ? kPlus
                     : c == '%'            ? kPercent
                                           : kEscaped;
    }
    return classes;
}
inline constexpr std::array<uint8_t, 256> kByteClass = byteClasses();

// A byte that is a token of its own in URL-encoded text.
constexpr bool isSingleToken(uint8_t c) {
    return kByteClass[c] == kLetterOrDigit || kByteClass[c] == kMark || kByteClass[c] == kPlus;
}

// The value of a hexadecimal digit in either case, -1 for any other byte.
constexpr int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int folded = c | 0x20;
    return folded >= 'a' && folded <= 'f' ? folded - 'a' + 10 : -1;
}

// '%' followed by these two bytes is a valid token: two hexadecimal digits
// naming any byte but a letter or digit, which are never escaped.
constexpr bool isValidEscape(uint8_t first, uint8_t second) {
    const int high = hexValue(first), low = hexValue(second);
    return high >= 0 && low >= 0 && kByteClass[high << 4 | low] != kLetterOrDigit;
}

// The escape of a byte as the rule writes it: '%' and two uppercase digits.
struct EscapeToken {
    char text[4];
};
constexpr EscapeToken escapeOf(uint8_t c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return EscapeToken{{'%', kDigits[c >> 4], kDigits[c & 15], 0}};
}

}  // namespace dfe::url_rule

#endif
