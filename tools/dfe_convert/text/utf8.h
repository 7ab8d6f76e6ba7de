// Whether bytes can be written into a JSON document as a string unchanged.
#ifndef DFE_CONVERT_UTF8_H
#define DFE_CONVERT_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace dfe_convert {

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The length of the well-formed sequence starting at bytes[i], or 0 when
// none starts there.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i);

// The bytes as text: each byte that does not belong to a well-formed
// sequence becomes U+FFFD, as JSON tools read them.
std::string withReplacements(std::string_view bytes);

}  // namespace dfe_convert

#endif
