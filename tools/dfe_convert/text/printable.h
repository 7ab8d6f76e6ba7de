// Text for a terminal: bytes a message quotes from the input never reach it raw.
#ifndef DFE_CONVERT_PRINTABLE_H
#define DFE_CONVERT_PRINTABLE_H

#include <string>
#include <string_view>

namespace dfe_convert {

// Control bytes, DEL, bytes that are not part of well-formed UTF-8 and the
// three of a byte order mark become "\xNN"; line feeds stay when `keepLineFeeds`.
std::string printable(std::string_view text, bool keepLineFeeds = false);

}  // namespace dfe_convert

#endif
