// A raw HTTP/1.1 exchange as intercepting proxies save it: a request,
// optionally followed by its response. Everything is a span of the file's
// text, so that a writer can replace some values and copy the rest as it is.
#ifndef DFE_CONVERT_HTTP_MESSAGE_H
#define DFE_CONVERT_HTTP_MESSAGE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dfe_convert {

// Bytes [offset, offset + size) of the text parsed.
struct Span {
    std::size_t offset = 0;
    std::size_t size = 0;

    std::size_t end() const { return offset + size; }
    std::string_view of(std::string_view text) const { return text.substr(offset, size); }
};

// A header field, or a trailer field of a chunked body.
struct HttpHeaderLine {
    Span line;   // from the name through the line end, continuation lines included
    Span name;   // as written, without the colon
    Span value;  // without the blanks around it; a folded (obs-fold) value keeps
                 // its continuation lines as written, line ends and indent included
};

// A chunk of a chunked body; its lines end in CRLF, as http-parser accepts no other.
struct HttpChunk {
    Span line;  // the size line: size, extensions, CRLF
    Span size;  // its hex digits, as written
    Span data;  // what it carries; empty for the last chunk ("0")
};

// A request or a response.
struct HttpPart {
    enum class Framing {
        None,           // no body
        ContentLength,  // as many bytes as Content-Length says
        Chunked,        // Transfer-Encoding: chunked
        ToEnd,          // the rest of the file
    };

    Span head;                 // start line through the blank line that ends the headers
    Span startLine;            // without its line end
    std::string_view lineEnd;  // "\r\n" or "\n", as the start line ends
    Span version;              // "HTTP/1.1"

    // A request's.
    Span method;
    Span target;            // as written: a path, an absolute URL, host:port or "*"
    Span query;             // in the target: after the first '?', before any '#'
    bool hasQuery = false;  // there is a '?', the query may still be empty

    // A response's.
    int status = 0;
    Span statusCode;  // its digits
    Span reason;      // may be empty

    std::vector<HttpHeaderLine> headers;
    Framing framing = Framing::None;
    Span rawBody;        // as in the file: chunk lines and trailers included
    std::string body;    // the body's bytes, chunks joined
    Span contentLength;  // ContentLength: the value of the header that gave it

    // Chunked:
    std::vector<HttpChunk> chunks;              // in order, the last chunk ("0") included
    Span trailers;                              // the trailer lines and the final blank line
    std::vector<HttpHeaderLine> trailerFields;  // the fields among them
};

// The spans of before, request (head, rawBody), between, response (head,
// rawBody) and after follow one another and cover the whole text.
struct HttpMessage {
    Span before;  // blank lines before the request
    HttpPart request;
    Span between;  // blank lines between the request and the response
    std::optional<HttpPart> response;
    Span after;  // blank lines after the last part
};

// Reads `text` as one exchange. A request with neither Content-Length nor
// chunked framing has no body when only blank lines or a response ("HTTP/")
// follow it; otherwise the rest of the file is its body (ToEnd). A response
// with neither runs to the end of the file. Throws InputError
// "NAME:LINE: PROBLEM", LINE from 1, where the text is wrong.
HttpMessage parseHttpMessage(std::string_view text, const std::string &name);

}  // namespace dfe_convert

#endif
