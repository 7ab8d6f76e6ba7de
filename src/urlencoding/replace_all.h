// Replaces every occurrence of a byte string in another.
#ifndef DFE_URLENCODING_REPLACE_ALL_H
#define DFE_URLENCODING_REPLACE_ALL_H

#include <string>
#include <string_view>

namespace dfe {

// Returns a copy of source with each occurrence of needle replaced. After a
// replacement the search resumes at the first byte of the inserted text, so a
// match may begin inside it. An empty needle replaces nothing.
std::string replaceAll(std::string_view source, std::string_view needle,
                       std::string_view replacement);

}  // namespace dfe

#endif
