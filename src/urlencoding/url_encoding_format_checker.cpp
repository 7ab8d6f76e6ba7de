/*
 * Answers whether text is URL-encoded from flat tables that are checked against libcurl's escaper
 * before first use. Construction gathers the escaper's tokens in a set, adds '+' and both forms of
 * the marks, fills the tables from the URL rule, and throws if the two disagree. Scans then read
 * the tables or the vector scan's constants, not the set.
 */
#include "urlencoding/url_encoding_format_checker.h"

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "common/host_log.h"
#include "urlencoding/url_rule.h"

namespace dfe {
namespace {

unsigned char foldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool contains(const TokenSet &tokens, const char *bytes, size_t length) {
    return tokens.count(std::string(bytes, length)) != 0;
}

}  // namespace

// Bytes compare as unsigned, so 0x80 and above sort after ASCII. A proper prefix meets its
// terminator first and sorts lower; equal tokens give false, as std::set's strict ordering
// requires.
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
    // Stored only after the constructor has returned, with release order, so a thread whose
    // acquire load sees the pointer also sees the filled tables.
    built_.store(&instance, std::memory_order_release);
    return instance;
}

UrlEncodingFormatChecker::UrlEncodingFormatChecker() {
    logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: start.\n");
    insertEscapedBytes();
    logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: after loop.\n");
    validTokens_.insert("+");
    for (const char *mark = url_rule::kMarks; *mark != 0; ++mark)
        validTokens_.insert(std::string(mark, 1));
    // Escapers that leave the marks alone still must not make their escaped
    // forms invalid.
    for (const char *mark = url_rule::kMarks; *mark != 0; ++mark)
        validTokens_.insert(url_rule::escapeOf(static_cast<uint8_t>(*mark)).text);
    logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: end.\n");
    buildLookupTables();
    checkTablesAgreeWithTokens();
}

void UrlEncodingFormatChecker::insertEscapedBytes() {
    for (int i = 0; i < 256; ++i) {
        logTrace("(Urlencoding) UrlEncodingFormatChecker ctor: in loop. i = [%d].\n", i);
        const char byte = static_cast<char>(i);
        // The explicit length lets byte 0 through as '%00'; given 0, libcurl would measure the
        // text with strlen().
        char *escaped = curl_easy_escape(nullptr, &byte, 1);
        // The escape of one byte gives nothing only when memory ran out.
        if (escaped == nullptr) throw std::bad_alloc();
        try {
            validTokens_.insert(escaped);
        } catch (...) {
            // Copying the text into the set can run out of memory, and the buffer must still go
            // back to libcurl.
            curl_free(escaped);
            throw;
        }
        curl_free(escaped);
    }
}

void UrlEncodingFormatChecker::buildLookupTables() {
    // Entries are exactly 0 or 1 because the walks AND them together. '+' stays 0 so that the walk
    // reaches the branch that sets hasPlus.
    for (int c = 0; c < 256; ++c) plainSingle_[c] = url_rule::staysAsIs(static_cast<uint8_t>(c)) != 0;
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second)
            validEscape_[first << 8 | second] = url_rule::isValidEscape(
                static_cast<uint8_t>(first), static_cast<uint8_t>(second));
    vectorScan_ = vectorScanAvailable();
}

// The tables answer every token as the set built from the escaper does, or
// the checker is not built: the encoder's length count and the vector scan
// hold the same rule.
void UrlEncodingFormatChecker::checkTablesAgreeWithTokens() const {
    for (int c = 0; c < 256; ++c) {
        const char single = static_cast<char>(c);
        const bool valid = url_rule::isSingleToken(static_cast<uint8_t>(c));
        if (valid != (c != '%' && contains(validTokens_, &single, 1)) ||
            (plainSingle_[c] != 0) != (valid && c != '+'))
            throw CheckerConstructionError("the escaper does not follow the URL rule");
    }
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char token[3] = {'%', static_cast<char>(first), static_cast<char>(second)};
            // '%41' must be refused by both, since the escaper leaves 'A' alone; '%2f' matches
            // '%2F' through the set's case folding.
            if ((validEscape_[first << 8 | second] != 0) != contains(validTokens_, token, 3))
                throw CheckerConstructionError("the escaper does not follow the URL rule");
        }
    }
}

bool UrlEncodingFormatChecker::scan(std::string_view text, UrlEncodedScan *result) const {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    // A firstNul of n means no '%00' yet. For "a%20b%00c" it ends as 5 with one escape before it,
    // so decodedLength is 5 - 2 = 3.
    ScanProgress progress{0, n, 0, false};
    const bool valid = vectorScan_ ? scanVector(p, n, &progress) : walkTokens<true>(p, n, &progress);
    if (!valid) return false;
    if (result != nullptr) *result = scanOf(progress, n);
    return true;
}

}  // namespace dfe
