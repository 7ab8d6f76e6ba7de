// What only tests read of the format checker: the token set it was built
// from. Nothing in the extension includes it.
#ifndef DFE_URLENCODING_URL_ENCODING_FORMAT_CHECKER_TEST_ACCESS_H
#define DFE_URLENCODING_URL_ENCODING_FORMAT_CHECKER_TEST_ACCESS_H

#include "urlencoding/url_encoding_format_checker.h"

namespace dfe {

class UrlEncodingFormatCheckerTestAccess {
public:
    static const TokenSet &validTokens(const UrlEncodingFormatChecker &checker) {
        return checker.validTokens_;
    }
};

}  // namespace dfe

#endif
