// Decides whether a run of bytes is URL-encoded text.
#ifndef DFE_URLENCODING_URL_ENCODING_FORMAT_CHECKER_H
#define DFE_URLENCODING_URL_ENCODING_FORMAT_CHECKER_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "urlencoding/vector_token_scan.h"

namespace dfe {

// Orders tokens as NUL-terminated strings with ASCII letters folded to lower
// case, so '%2d' and '%2D' are one token and a NUL ends a token.
struct CaseInsensitiveTokenLess {
    bool operator()(const std::string &left, const std::string &right) const;
};

using TokenSet = std::set<std::string, CaseInsensitiveTokenLess>;

// Thrown when the escaper gives nothing while the token set is built; the
// checker then counts as not built and the next getInstance() tries again.
struct CheckerConstructionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a decoder needs to know of URL-encoded text besides its validity.
struct UrlEncodedScan {
    size_t firstNulToken;     // offset of the first '%00', or the text's length
    size_t decodedLength;     // bytes the text decodes to before that '%00'
    bool hasPlus;             // some '+' (a blank) in the text
};

class UrlEncodingFormatChecker {
public:
    // Built once per process on first use, even when that use is concurrent.
    static UrlEncodingFormatChecker &getInstance() {
        // Every decode asks: once the checker is built that costs one load,
        // not the frame the guarded construction needs.
        if (UrlEncodingFormatChecker *checker = built_.load(std::memory_order_acquire))
            return *checker;
        return buildInstance();
    }

    UrlEncodingFormatChecker(const UrlEncodingFormatChecker &) = delete;
    UrlEncodingFormatChecker &operator=(const UrlEncodingFormatChecker &) = delete;

    // True when the text is a sequence of valid tokens; an empty text is.
    bool isUrlEncoded(std::string_view text) const { return scan(text, nullptr); }

    // isUrlEncoded() that also reports, when valid, where decoding ends.
    bool scan(std::string_view text, UrlEncodedScan *result) const;

    const TokenSet &validTokens() const { return validTokens_; }

private:
    UrlEncodingFormatChecker();
    static UrlEncodingFormatChecker &buildInstance();
    static std::atomic<UrlEncodingFormatChecker *> built_;
    void insertEscapedBytes();
    void buildLookupTables();
    bool walkTokens(const unsigned char *p, size_t n, ScanProgress *progress) const;

    TokenSet validTokens_;
    // Flat answers derived from validTokens_, so a token costs one load:
    // a single byte other than '%', and '%' followed by two given bytes.
    FlatSingles validSingle_{};
    FlatEscapes validEscape_{};
    VectorTables vectorTables_;
};

}  // namespace dfe

#endif
