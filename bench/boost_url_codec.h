// Boost.URL's percent-encoding on the same bytes, for comparison only.
#ifndef DFE_BENCH_BOOST_URL_CODEC_H
#define DFE_BENCH_BOOST_URL_CODEC_H

#include <cstddef>
#include <string_view>

namespace bench {

// Checks the escapes, then decodes into a new string; answers its length.
size_t boostDecode(std::string_view text);

// Escapes all but letters, digits and "-._~"; answers the encoded length.
size_t boostEncode(std::string_view bytes);

}  // namespace bench

#endif
