#include "urlencoding/url_encoding_format_checker.h"

#include <curl/curl.h>

#include <atomic>
#include <cstring>

#include "common/host_log.h"

namespace dfe {
namespace {

unsigned char foldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool contains(const TokenSet &tokens, const char *bytes, size_t length) {
    return tokens.count(std::string(bytes, length)) != 0;
}

}  // namespace

bool CaseInsensitiveTokenLess::operator()(const std::string &left,
                                          const std::string &right) const {
    const auto *l = reinterpret_cast<const unsigned char *>(left.c_str());
    const auto *r = reinterpret_cast<const unsigned char *>(right.c_str());
    for (;; ++l, ++r) {
        unsigned char a = foldCase(*l), b = foldCase(*r);
        if (a != b) return a < b;
        if (a == 0) return false;
    }
}

std::atomic<UrlEncodingFormatChecker *> UrlEncodingFormatChecker::built_{nullptr};

UrlEncodingFormatChecker &UrlEncodingFormatChecker::buildInstance() {
    // A constructor that throws leaves the static unbuilt, so the next call
    // builds it again; concurrent first calls wait for one construction.
    static UrlEncodingFormatChecker instance;
    built_.store(&instance, std::memory_order_release);
    return instance;
}

UrlEncodingFormatChecker::UrlEncodingFormatChecker() {
    logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: start.\n");
    insertEscapedBytes();
    logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: after loop.\n");
    for (const char *token : {"+", "-", "_", "~", "."}) validTokens_.insert(token);
    // Escapers that leave the unreserved marks alone still must not make
    // their escaped forms invalid.
    for (const char *token : {"%2D", "%2E", "%5F", "%7E"}) validTokens_.insert(token);
    logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: end.\n");
    buildLookupTables();
}

void UrlEncodingFormatChecker::insertEscapedBytes() {
    for (int i = 0; i < 256; ++i) {
        logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: in loop. i = [%d].\n", i);
        const char byte = static_cast<char>(i);
        char *escaped = curl_easy_escape(nullptr, &byte, 1);
        if (escaped == nullptr) throw CheckerConstructionError("escaper gave nothing");
        try {
            validTokens_.insert(escaped);
        } catch (...) {
            curl_free(escaped);
            throw;
        }
        curl_free(escaped);
    }
}

void UrlEncodingFormatChecker::buildLookupTables() {
    for (int c = 0; c < 256; ++c) {
        const char single = static_cast<char>(c);
        validSingle_[c] = c != '%' && contains(validTokens_, &single, 1);
        plainSingle_[c] = c != '+' && validSingle_[c];
    }
    for (int hi = 0; hi < 256; ++hi) {
        for (int lo = 0; lo < 256; ++lo) {
            const char token[3] = {'%', static_cast<char>(hi), static_cast<char>(lo)};
            validEscape_[hi << 8 | lo] = contains(validTokens_, token, 3);
        }
    }
    buildVectorTables(validSingle_, validEscape_, &vectorTables_);
}


bool UrlEncodingFormatChecker::scan(std::string_view text, UrlEncodedScan *result) const {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    ScanProgress progress{0, n, 0, false};
    const bool valid = vectorTables_.usable ? scanVector(vectorTables_, p, n, &progress)
                                            : walkTokens(p, n, &progress);
    if (!valid) return false;
    if (result != nullptr) {
        result->hasPlus = progress.hasPlus;
        if (progress.firstNul == n) progress.escapesBeforeNul = progress.escapes;
        result->firstNulToken = progress.firstNul;
        result->decodedLength = progress.firstNul - 2 * progress.escapesBeforeNul;
    }
    return true;
}

// The token-by-token check, where the vector scan cannot run.
bool UrlEncodingFormatChecker::walkTokens(const unsigned char *p, size_t n,
                                          ScanProgress *progress) const {
    progress->hasPlus = std::memchr(p, '+', n) != nullptr;
    size_t i = 0;
    while (i < n) {
        // Plain text runs: eight bytes at a time, no branch per byte.
        if (n - i >= 8 &&
            (validSingle_[p[i]] & validSingle_[p[i + 1]] & validSingle_[p[i + 2]] &
             validSingle_[p[i + 3]] & validSingle_[p[i + 4]] & validSingle_[p[i + 5]] &
             validSingle_[p[i + 6]] & validSingle_[p[i + 7]])) {
            i += 8;
            continue;
        }
        if (p[i] != '%') {
            if (!validSingle_[p[i]]) return false;
            ++i;
            continue;
        }
        if (n - i < 3 || !validEscape_[p[i + 1] << 8 | p[i + 2]]) return false;
        if (p[i + 1] == '0' && p[i + 2] == '0' && progress->firstNul == n) {
            progress->firstNul = i;
            progress->escapesBeforeNul = progress->escapes;
        }
        ++progress->escapes;
        i += 3;
    }
    return true;
}

}  // namespace dfe