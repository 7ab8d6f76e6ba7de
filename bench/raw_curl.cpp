/*
 * Wraps libcurl's escape and unescape calls, frees each string they allocate and returns a length;
 * a null from libcurl aborts the process instead of yielding a figure.
 */
#include "raw_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {
namespace {

constexpr size_t kEscapePiece = 64 * 1024;

}  // namespace

size_t curlUnescape(std::string_view text) {
    int length = 0;
    char *plain = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (plain == nullptr) std::abort();
    curl_free(plain);
    return static_cast<size_t>(length);
}

size_t curlEscape(std::string_view bytes) {
    size_t total = 0;
    for (size_t from = 0; from < bytes.size(); from += kEscapePiece) {
        // The last piece is shorter: 150000 bytes go as 65536, 65536 and 18928. It is never 0,
        // which libcurl would take as a request to call strlen.
        size_t n = std::min(kEscapePiece, bytes.size() - from);
        char *escaped = curl_easy_escape(nullptr, bytes.data() + from, static_cast<int>(n));
        if (escaped == nullptr) std::abort();
        total += n;
        curl_free(escaped);
    }
    return total;
}

size_t curlUnescapeForm(std::string_view text) {
    thread_local std::string blanks;
    blanks.assign(text);
    // Blanks come before unescaping, so a '+' that %2B decodes to stays a plus.
    std::replace(blanks.begin(), blanks.end(), '+', ' ');
    return curlUnescape(blanks);
}

size_t curlEscapeIntoOneBlock(std::string_view bytes) {
    std::string out;
    for (size_t from = 0; from < bytes.size(); from += kEscapePiece) {
        size_t n = std::min(kEscapePiece, bytes.size() - from);
        char *escaped = curl_easy_escape(nullptr, bytes.data() + from, static_cast<int>(n));
        if (escaped == nullptr) std::abort();
        // Appending up to the NUL loses nothing, since a zero byte was escaped to %00.
        out.append(escaped);
        curl_free(escaped);
    }
    return out.size();
}

}  // namespace bench
