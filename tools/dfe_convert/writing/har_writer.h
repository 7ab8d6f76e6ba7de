// One entry of the HAR written back: its recorded JSON text, byte for byte,
// with only the values that converted replaced by their converted text, and
// "_urlencoding" saying what converted, so that the other direction can
// convert exactly those back. Encoding a document this host decoded also
// carries each edited query or form parameter into the URL or body text.
#ifndef DFE_CONVERT_HAR_WRITER_H
#define DFE_CONVERT_HAR_WRITER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/entry_conversion.h"

namespace dfe_convert {

// `recorded` is the entry's JSON text, readable for `readable` bytes from its
// start (at least its length and simdjson's padding). Appends to `out`;
// throws InputError without a position.
void writeHarEntry(std::string &out, std::string_view recorded, std::size_t readable,
                   const ConvertedEntry &converted, const char *conversion);

}  // namespace dfe_convert

#endif
