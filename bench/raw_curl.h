// The same work done by calling libcurl directly, as a host would without the
// plug-in: the baseline every codec figure is divided by.
#ifndef DFE_BENCH_RAW_CURL_H
#define DFE_BENCH_RAW_CURL_H

#include <cstddef>
#include <string_view>

namespace bench {

// One curl_easy_unescape of the whole text; answers the decoded length.
size_t curlUnescape(std::string_view text);

// curl_easy_escape over 64 KiB pieces (libcurl's escaper refuses results
// beyond 8 MB, so one call cannot take every input); answers the bytes
// escaped. The escaped length is not measured, as a baseline should do no
// more than libcurl does.
size_t curlEscape(std::string_view bytes);

// As a host decodes form text: every '+' made a blank in a copy (kept from
// call to call), then one curl_easy_unescape.
size_t curlUnescapeForm(std::string_view text);

// curlEscape as a host must do it: the pieces appended into one output
// block that the host keeps, as ours does.
size_t curlEscapeIntoOneBlock(std::string_view bytes);

}  // namespace bench

#endif
