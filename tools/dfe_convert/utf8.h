// Whether bytes can be written into a JSON document as a string unchanged.
#ifndef DFE_CONVERT_UTF8_H
#define DFE_CONVERT_UTF8_H

#include <string_view>

namespace dfe_convert {

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

}  // namespace dfe_convert

#endif
