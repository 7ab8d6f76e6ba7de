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

#include "urlencoding/short_bytes.h"
#include "urlencoding/vector_token_scan.h"

namespace dfe {

// Orders tokens as NUL-terminated strings with ASCII letters folded to lower
// case, so '%2d' and '%2D' are one token and a NUL ends a token.
struct CaseInsensitiveTokenLess {
    bool operator()(const std::string &left, const std::string &right) const;
};

using TokenSet = std::set<std::string, CaseInsensitiveTokenLess>;

// Thrown when the escaper's tokens do not follow the URL rule; the checker
// then counts as not built and the next getInstance() tries again, as after
// running out of memory (std::bad_alloc, also when the escaper gives nothing).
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

    // The checker once built, else null; never builds it.
    static const UrlEncodingFormatChecker *builtInstance() {
        return built_.load(std::memory_order_acquire);
    }

    UrlEncodingFormatChecker(const UrlEncodingFormatChecker &) = delete;
    UrlEncodingFormatChecker &operator=(const UrlEncodingFormatChecker &) = delete;

    // True when the text is a sequence of valid tokens; an empty text is.
    bool isUrlEncoded(std::string_view text) const { return scan(text, nullptr); }

    // isUrlEncoded() that also reports, when valid, where decoding ends.
    bool scan(std::string_view text, UrlEncodedScan *result) const;

    // scan() for a field's decode: short texts, most header names and
    // values, are walked byte by byte here, which costs less than setting up
    // the vector scan.
    bool scanField(std::string_view text, UrlEncodedScan *result) const {
        if (text.size() > kShortText) return scan(text, result);
        return walkShort(reinterpret_cast<const unsigned char *>(text.data()), text.size(), result);
    }

private:
    friend class UrlEncodingFormatCheckerTestAccess;
    UrlEncodingFormatChecker();
    static UrlEncodingFormatChecker &buildInstance();
    static std::atomic<UrlEncodingFormatChecker *> built_;
    void insertEscapedBytes();
    void buildLookupTables();
    void checkTablesAgreeWithTokens() const;

    static constexpr size_t kShortText = 16;
    // Inlined: -O2 leaves it a call of its own for every field.
    __attribute__((always_inline)) bool walkShort(const unsigned char *p, size_t n,
                                                  UrlEncodedScan *result) const {
        // Most short fields are letters, digits and "-._~" alone: one
        // vector compare of loads that overlap answers them.
        if (n != 0 && short_bytes::allStay(p, n)) {
            *result = UrlEncodedScan{n, n, false};
            return true;
        }
        ScanProgress progress{0, n, 0, false};
        if (!walkTokens<false>(p, n, &progress)) return false;
        *result = scanOf(progress, n);
        return true;
    }

    // The token-by-token check: for short fields, and where the vector scan
    // cannot run, over long texts whose plain runs it skips eight bytes at a
    // time.
    template <bool kSkipRuns>
    bool walkTokens(const unsigned char *p, size_t n, ScanProgress *progress) const {
        const uint8_t *plain = plainSingle_.data();
        for (size_t i = 0; i < n;) {
            if (kSkipRuns && n - i >= 8 &&
                (plain[p[i]] & plain[p[i + 1]] & plain[p[i + 2]] & plain[p[i + 3]] &
                 plain[p[i + 4]] & plain[p[i + 5]] & plain[p[i + 6]] & plain[p[i + 7]])) {
                i += 8;
                continue;
            }
            const unsigned char c = p[i];
            if (plain[c]) {
                ++i;
                continue;
            }
            if (c == '+') {
                progress->hasPlus = true;
                ++i;
                continue;
            }
            if (c != '%' || n - i < 3 || !validEscape_[p[i + 1] << 8 | p[i + 2]]) return false;
            if (p[i + 1] == '0' && p[i + 2] == '0' && progress->firstNul == n) {
                progress->firstNul = i;
                progress->escapesBeforeNul = progress->escapes;
            }
            ++progress->escapes;
            i += 3;
        }
        return true;
    }

    static UrlEncodedScan scanOf(const ScanProgress &progress, size_t n) {
        const size_t before =
            progress.firstNul == n ? progress.escapes : progress.escapesBeforeNul;
        return UrlEncodedScan{progress.firstNul, progress.firstNul - 2 * before, progress.hasPlus};
    }

    TokenSet validTokens_;
    // Flat answers of the URL rule, which agree with validTokens_, so that a
    // token costs one load: a single byte, and '%' followed by two given
    // bytes (first << 8 | second).
    std::array<uint8_t, 256> plainSingle_{};  // the single tokens but '+'
    std::array<uint8_t, 256 * 256> validEscape_{};
    bool vectorScan_ = false;
};

}  // namespace dfe

#endif
