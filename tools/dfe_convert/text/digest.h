// A short fingerprint of bytes: what a later run compares to tell whether a
// value it wrote has been changed since, whatever a JSON tool did to its
// escapes in between.
#ifndef DFE_CONVERT_DIGEST_H
#define DFE_CONVERT_DIGEST_H

#include <string>
#include <string_view>

namespace dfe_convert {

// 16 lowercase hex digits: FNV-1a over 64 bits. Not a defence against anyone
// forging a value, only against an edit passing for no edit by chance.
std::string digestOf(std::string_view bytes);

}  // namespace dfe_convert

#endif
