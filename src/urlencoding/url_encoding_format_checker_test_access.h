// What only tests reach of the format checker: the token set it was built
// from, and the token walk that runs where the vector scan cannot. Nothing
// in the extension includes it.
#ifndef DFE_URLENCODING_URL_ENCODING_FORMAT_CHECKER_TEST_ACCESS_H
#define DFE_URLENCODING_URL_ENCODING_FORMAT_CHECKER_TEST_ACCESS_H

#include <string_view>

#include "urlencoding/url_encoding_format_checker.h"

namespace dfe {

class UrlEncodingFormatCheckerTestAccess {
public:
    static const TokenSet &validTokens(const UrlEncodingFormatChecker &checker) {
        return checker.validTokens_;
    }

    // scan() by the token walk alone.
    static bool walkTokens(const UrlEncodingFormatChecker &checker, std::string_view text,
                           UrlEncodedScan *result) {
        const auto *p = reinterpret_cast<const unsigned char *>(text.data());
        ScanProgress progress{0, text.size(), 0, false};
        if (!checker.walkTokens<true>(p, text.size(), &progress)) return false;
        *result = UrlEncodingFormatChecker::scanOf(progress, text.size());
        return true;
    }
};

}  // namespace dfe

#endif
