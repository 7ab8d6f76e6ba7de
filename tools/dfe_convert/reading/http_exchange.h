// A raw HTTP message as the exchange this host converts: where each header,
// cookie and query or form parameter stands in the text, so that the entry
// is read from the same places a writer puts the converted values back.
#ifndef DFE_CONVERT_HTTP_EXCHANGE_H
#define DFE_CONVERT_HTTP_EXCHANGE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/har_entry.h"
#include "reading/http_message.h"

namespace dfe_convert {

// The header a decoded message carries to be encoded back exactly: which
// values decoding changed and how each was recorded.
inline constexpr char kHttpMarkHeader[] = "Urlencoding-Dfe";

// A name and its value in the text; a value that is not there (a query
// flag without '=') is empty at the name's end.
struct HttpPair {
    Span name, value;
};

struct HttpExchange {
    // The text the spans are of: the message as read, or, for one this host
    // decoded, as the user edited it (see asEdited).
    std::string edited;
    std::string_view text;
    std::string parsed;  // what the parser read of `edited`, blanks of the target hidden
    HttpMessage message;
    // In the order of the message, as the lists of the entry hold them.
    std::vector<HttpPair> requestHeaders, responseHeaders;  // but the mark
    std::vector<std::size_t> requestHeaderLines;  // each one's index in message.request.headers
    std::vector<HttpPair> cookies;                // of every Cookie header, split at ';'
    std::vector<HttpPair> query;                  // of the target
    std::vector<HttpPair> form;                   // of a form body
    bool isForm = false;  // the request's Content-Type is a form: its body is written through `form`
    std::optional<std::size_t> markLine;  // the mark's index in message.request.headers
};

// Throws InputError naming the file and line of what is malformed.
// `text` must outlive the result.
HttpExchange readHttpExchange(std::string_view text, const std::string &name);

// The entry of a message: method, URL, status, the exchange and its
// parameters, the header blocks as they are in the text. With
// `followMarks`, a message this host decoded is read for encoding back
// exactly what its mark lists.
HarEntry httpEntryOf(const HttpExchange &exchange, const EntryPlace &place, bool followMarks);

}  // namespace dfe_convert

#endif
