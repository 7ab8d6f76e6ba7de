#include "text/charset.h"

#include <cctype>
#include <cerrno>

namespace dfe_convert {

CharsetText::CharsetText(const std::string &charset) : converter_(iconv_open("UTF-8", charset.c_str())) {}

CharsetText::~CharsetText() {
    if (known()) iconv_close(converter_);
}

std::optional<std::string> CharsetText::toUtf8(std::string_view bytes) {
    if (!known()) return std::nullopt;
    // Each value starts in the initial shift state, whatever the last one
    // ended in (ISO-2022-JP). UTF-8 out has no state to close.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    // No character set this host meets takes more than 4 UTF-8 bytes a byte.
    std::string out(bytes.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    char *next = out.data();
    std::size_t outLeft = out.size();
    if (iconv(converter_, &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::optional<std::string> utf8ToCharset(const std::string &charset, std::string_view text) {
    const iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Four bytes a UTF-8 byte and room for a closing shift sequence hold
    // any character set's text.
    std::string out(text.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    char *next = out.data();
    std::size_t outLeft = out.size();
    const bool done = iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1) &&
                      iconv(converter, nullptr, nullptr, &next, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!done) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

bool isUtf8Name(std::string_view charset) {
    std::string name;
    for (char c : charset)
        if (c != '-') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "utf8";
}

}  // namespace dfe_convert
