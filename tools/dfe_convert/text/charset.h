// Bytes in a named character set as UTF-8 text, through the C library's
// iconv: what a form sent as ISO-8859-1 or windows-1252 says.
#ifndef DFE_CONVERT_CHARSET_H
#define DFE_CONVERT_CHARSET_H

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace dfe_convert {

class CharsetText {
public:
    explicit CharsetText(const std::string &charset);
    ~CharsetText();
    CharsetText(const CharsetText &) = delete;
    CharsetText &operator=(const CharsetText &) = delete;

    // Whether the C library knows the character set.
    bool known() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
    // The text; nothing when the set is unknown or the bytes are not text in it.
    std::optional<std::string> toUtf8(std::string_view bytes);

private:
    iconv_t converter_;
};

// UTF-8 `text` as bytes in the named character set; nothing when the set is
// unknown or cannot hold one of its characters.
std::optional<std::string> utf8ToCharset(const std::string &charset, std::string_view text);

// Whether a charset name is UTF-8 ("UTF-8", "utf8", in any case).
bool isUtf8Name(std::string_view charset);

}  // namespace dfe_convert

#endif
