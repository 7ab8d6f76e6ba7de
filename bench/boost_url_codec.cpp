/*
 * Each call makes one Boost.URL conversion and returns just the length; the new string is built
 * and freed within the call, so its allocation counts in the measured time.
 */
#include "boost_url_codec.h"

#include <boost/url/encode.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include <cstdlib>
#include <string>

namespace bench {

size_t boostDecode(std::string_view text) {
    auto checked = boost::urls::make_pct_string_view(
        boost::urls::string_view(text.data(), text.size()));
    // A malformed escape ends the program rather than being timed as a decode.
    if (checked.has_error()) std::abort();
    return checked->decode().size();
}

size_t boostEncode(std::string_view bytes) {
    return boost::urls::encode(boost::urls::string_view(bytes.data(), bytes.size()),
                               boost::urls::unreserved_chars)
        .size();
}

}  // namespace bench
