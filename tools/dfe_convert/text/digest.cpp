#include "text/digest.h"

namespace dfe_convert {

std::string Digest::hex(uint64_t value) {
    static const char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return text;
}

}  // namespace dfe_convert
