// Base64 (RFC 4648, standard alphabet): HAR content in, lossless bytes out.
#ifndef DFE_CONVERT_BASE64_H
#define DFE_CONVERT_BASE64_H

#include <optional>
#include <string>
#include <string_view>

namespace dfe_convert {

void appendBase64(std::string &text, std::string_view bytes);

// Padding is optional; line breaks and blanks between groups are skipped, as
// some recorders wrap long content. Any other byte outside the alphabet, or a
// stray "=", gives nothing.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace dfe_convert

#endif
