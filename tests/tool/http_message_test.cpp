// Raw HTTP/1.1 files as intercepting proxies save them: every part a span of
// the text, the spans together the whole text, and each error one line
// naming the line where the text is wrong.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "basics/errors.h"
#include "reading/http_message.h"

namespace {

using namespace std::string_literals;
using dfe_convert::HttpHeaderLine;
using dfe_convert::HttpMessage;
using dfe_convert::HttpPart;
using dfe_convert::parseHttpMessage;
using dfe_convert::Span;
using Framing = HttpPart::Framing;

// Turns CR and LF into the two characters \r and \n, so that a summary fits on one line and a
// wrong line end shows in a failure. Other bytes pass as they are, NUL and \xff included, so
// expected strings must hold them raw.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a framing is added; "?" is for a value outside the enum.
const char *framingName(Framing framing) {
    switch (framing) {
    case Framing::None: return "None";
    case Framing::ContentLength: return "ContentLength";
    case Framing::Chunked: return "Chunked";
    case Framing::ToEnd: return "ToEnd";
    }
    return "?";
}

// Values appear as the parser trimmed them, with folds kept: "X-Long: first\r\n  second" is
// printed as {X-Long=first\r\n  second}. An empty list gives "", which leaves two spaces before
// the framing name in a summary.
std::string fieldsSummary(std::string_view text, const std::vector<HttpHeaderLine> &fields) {
    std::string out;
    for (const HttpHeaderLine &field : fields)
        out += "{" + std::string(field.name.of(text)) + "=" + escaped(field.value.of(text)) + "}";
    return out;
}

// "GET|/p?q|?q|HTTP/1.1|\r\n {Name=value}... Framing[body]", for a
// response "HTTP/1.1|200|OK|\r\n ..."; a chunked body lists its size lines
// and trailer fields: "Chunked<5;ext|0>{X=y}[body]".
std::string summary(std::string_view text, const HttpPart &part) {
    std::string out;
    // A status of 0 marks a request. The query column tells an empty query from none: "/p?" prints
    // "?" and "/p" prints "-".
    if (part.status == 0)
        out = std::string(part.method.of(text)) + "|" + std::string(part.target.of(text)) + "|" +
              (part.hasQuery ? "?" + std::string(part.query.of(text)) : "-") + "|";
    // Shared by both forms: it follows the target of a request and comes first in a response.
    out += std::string(part.version.of(text)) + "|";
    if (part.status != 0)
        out += std::string(part.statusCode.of(text)) + "|" + std::string(part.reason.of(text)) + "|";
    out += escaped(part.lineEnd) + " " + fieldsSummary(text, part.headers) + " " + framingName(part.framing);
    if (part.framing == Framing::Chunked) {
        out += "<";
        for (const auto &chunk : part.chunks) {
            // The span of a size line takes in its CRLF, which is cut off here. The two bytes are
            // known to be there because the parser refuses a size line that does not end in CRLF.
            std::string_view line = chunk.line.of(text);
            // The last chunk is found by its address, which works because the loop variable is a
            // reference; a copy would have an address of its own and leave a "|" at the end.
            out += std::string(line.substr(0, line.size() - 2)) + (&chunk == &part.chunks.back() ? "" : "|");
        }
        out += ">" + fieldsSummary(text, part.trailerFields);
    }
    // body is the content with the chunk framing removed, so the chunks "q=%2" and "0ab" print as
    // [q=%20ab].
    return out + "[" + escaped(part.body) + "]";
}

// CR and LF count as blanks because a value may start on a folded line: in
// "X-Fold-First:\r\n\tonly" the line break and the tab must both be trimmed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Checks one header or trailer line against the bytes: the name starts the line with the colon
// right behind it, the line ends in LF, and the value lies between the colon and the end of the
// line.
void expectField(std::string_view text, const HttpHeaderLine &field) {
    const std::string_view line = field.line.of(text);
    EXPECT_EQ(line.substr(0, field.name.size + 1), std::string(field.name.of(text)) + ":");
    EXPECT_EQ(line.back(), '\n') << escaped(line);
    EXPECT_GE(field.value.offset, field.name.end() + 1) << escaped(line);
    EXPECT_LE(field.value.end(), field.line.end()) << escaped(line);
    // An empty value has no first or last byte to look at; end() - 1 would then point in front of
    // it.
    if (field.value.size > 0) {
        EXPECT_FALSE(isBlank(text[field.value.offset])) << escaped(line);
        EXPECT_FALSE(isBlank(text[field.value.end() - 1])) << escaped(line);
    }
}

// `fields` then a blank line make up `span`.
void expectFieldsAndBlankLine(std::string_view text, Span span, const std::vector<HttpHeaderLine> &fields) {
    // at is where the next line must begin. It moves to the end of each field line, so a gap or an
    // overlap between two fields fails the offset check.
    std::size_t at = span.offset;
    for (const HttpHeaderLine &field : fields) {
        EXPECT_EQ(field.line.offset, at);
        expectField(text, field);
        at = field.line.end();
    }
    // What the fields leave over must be one line end and nothing more. In "A: 1\r\nB: 2\n\r\n"
    // the fields take 6 and 5 bytes, and the remaining 2 are the blank line. Without fields the
    // blank line is the whole span.
    const std::string_view blank = text.substr(at, span.end() - at);
    EXPECT_TRUE(blank == "\r\n" || blank == "\n") << escaped(blank);
}

void expectBody(std::string_view text, const HttpPart &part) {
    // Holds for every framing: the raw body starts at the byte after the head, even when it is
    // empty.
    EXPECT_EQ(part.rawBody.offset, part.head.end());
    switch (part.framing) {
    // None differs from a length of 0: "Content-Length: 0" is read as ContentLength with an empty
    // body, while the HEAD response that says 1234 has the framing None.
    case Framing::None:
        EXPECT_EQ(part.rawBody.size, 0u);
        EXPECT_EQ(part.body, "");
        break;
    case Framing::ContentLength:
        EXPECT_EQ(part.rawBody.of(text), part.body);
        // The header's digits must be the plain decimal count, so a shape whose length is written
        // with leading zeros would fail here.
        EXPECT_EQ(part.contentLength.of(text), std::to_string(part.body.size()));
        break;
    case Framing::ToEnd:
        EXPECT_EQ(part.rawBody.of(text), part.body);
        break;
    case Framing::Chunked: {
        // raw is rebuilt chunk by chunk, and its size so far gives the offset at which the next
        // size line must start. After "4\r\nq=%2\r\n" that is 3 + 4 + 2 = 9 bytes into the body.
        // joined collects the data alone.
        std::string raw, joined;
        for (const auto &chunk : part.chunks) {
            EXPECT_EQ(chunk.line.offset, part.rawBody.offset + raw.size());
            EXPECT_EQ(chunk.size.offset, chunk.line.offset);
            EXPECT_EQ(chunk.data.offset, chunk.line.end());
            raw += chunk.line.of(text);
            // The last chunk has no data and so no CRLF after it; the bytes behind its size line
            // already belong to the trailers.
            if (chunk.data.size == 0) continue;
            // The CRLF after the data is in neither the line span nor the data span, so it is put
            // back by hand.
            raw += std::string(chunk.data.of(text)) + "\r\n";
            joined += chunk.data.of(text);
        }
        // Leaves before back() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(part.chunks.empty());
        EXPECT_EQ(part.chunks.back().data.size, 0u);
        // The size span covers the digits alone: a last size line of "0;last" must still give "0".
        EXPECT_EQ(part.chunks.back().size.of(text), "0");
        // The trailers start right after the last size line and, with their closing blank line,
        // complete the raw body. They are there even without trailer fields, as the blank line
        // alone.
        EXPECT_EQ(part.trailers.offset, part.rawBody.offset + raw.size());
        EXPECT_EQ(raw + std::string(part.trailers.of(text)), part.rawBody.of(text));
        EXPECT_EQ(joined, part.body);
        expectFieldsAndBlankLine(text, part.trailers, part.trailerFields);
        break;
    }
    }
}

// The start line, its line end, the fields and a blank line make up the
// head; the start line's pieces stand where they should.
void expectPart(std::string_view text, const HttpPart &part) {
    const std::string_view line = part.startLine.of(text);
    EXPECT_EQ(part.startLine.offset, part.head.offset);
    // The span of the start line stops before its line end; lineEnd holds those one or two bytes.
    // It speaks for this line alone, as the shape with CRLF and LF mixed shows.
    EXPECT_EQ(text.substr(part.startLine.end(), part.lineEnd.size()), part.lineEnd);
    EXPECT_TRUE(part.lineEnd == "\r\n" || part.lineEnd == "\n") << escaped(part.lineEnd);
    // The first byte after the start line; from here to the end of the head there are just fields
    // and the blank line.
    const std::size_t fields = part.startLine.end() + part.lineEnd.size();
    expectFieldsAndBlankLine(text, {fields, part.head.end() - fields}, part.headers);
    if (part.status == 0) {
        EXPECT_EQ(part.version.end(), part.startLine.end());
        EXPECT_EQ(part.method.offset, part.startLine.offset);
        EXPECT_EQ(line.substr(part.method.size, 1), " ");
        // More than one space may part the pieces, as in "GET  /x  HTTP/1.0", so the offsets are
        // compared as greater and less and not by a distance of 1.
        EXPECT_GT(part.target.offset, part.method.end());
        EXPECT_LT(part.target.end(), part.version.offset);
        // The query span starts after its '?'. For "/p?" it is empty but must still stand behind
        // the '?'; without a query its offset is not looked at.
        if (part.hasQuery) {
            EXPECT_EQ(text[part.query.offset - 1], '?');
        }
    } else {
        EXPECT_EQ(part.version.offset, part.startLine.offset);
        // Ties the parsed number to the digits it was read from.
        EXPECT_EQ(std::to_string(part.status), part.statusCode.of(text));
        // With no reason, as in "HTTP/1.0 200", the reason is an empty span at the end of the
        // line. A second space in front of it belongs to it: "200  OK" gives " OK".
        EXPECT_EQ(part.reason.end(), part.startLine.end());
    }
    expectBody(text, part);
}

// Nothing lost: the spans follow one another from the first byte to the last.
void expectWholeText(std::string_view text, const HttpMessage &message) {
    // Listed in the order of the file. Empty spans take part too and need the right offset: with
    // no blank lines and no response, between and after are both empty and lie where the request's
    // body ends.
    std::vector<Span> spans = {message.before, message.request.head, message.request.rawBody, message.between};
    if (message.response) {
        spans.push_back(message.response->head);
        spans.push_back(message.response->rawBody);
    }
    spans.push_back(message.after);
    std::size_t at = 0;
    std::string joined;
    for (const Span &span : spans) {
        // Each span must begin where the one before it ended. The joined text alone would not show
        // an empty span that stands in the wrong place.
        EXPECT_EQ(span.offset, at);
        joined += span.of(text);
        at = span.end();
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(joined, text);
}

// request and response use the notation of summary(), with line ends escaped; before, between and
// after are raw bytes, and a row leaves them out when they are empty.
struct Shape {
    const char *what;
    // A std::string, since a body may hold a NUL: a literal with the suffix s keeps its full
    // length, where a plain one would end at the first NUL.
    std::string text;
    std::string request;
    const char *response;  // null: none
    const char *before = "";
    const char *between = "";
    const char *after = "";
};

// 1 << 20 is 1048576 bytes, for the test that a header value's size does not matter.
const std::string kBigValue(1 << 20, 'v');

// Rows to compare when the framing rules change: "gzip, chunked" is Chunked, gzip alone on a
// response is ToEnd, and the responses to HEAD and CONNECT and a 304 are None whatever length they
// state. Blank lines after a head without a length stay outside the request when nothing else
// follows, but belong to its body when "q=1" does. Chunk sizes are hexadecimal: A stands for the
// 10 bytes "=2&c=3%204".
const Shape kShapes[] = {
    {"a GET with a query and a fragment",
     "GET /search?q=a%20b&lang=en#top HTTP/1.1\r\nHost: example.test\r\nAccept: */*\r\n\r\n",
     "GET|/search?q=a%20b&lang=en#top|?q=a%20b&lang=en|HTTP/1.1|\\r\\n {Host=example.test}{Accept=*/*} None[]",
     nullptr},
    {"a form POST by Content-Length",
     "POST /login HTTP/1.1\r\nHost: example.test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
     "Content-Length: 17\r\n\r\nuser=a%40b&pw=%21",
     "POST|/login|-|HTTP/1.1|\\r\\n {Host=example.test}{Content-Type=application/x-www-form-urlencoded}"
     "{Content-Length=17} ContentLength[user=a%40b&pw=%21]",
     nullptr},
    {"a chunked request with extensions and trailers",
     "POST /upload?step=2 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
     "5;name=one\r\na=1&b\r\nA\r\n=2&c=3%204\r\n0;last\r\nX-Checksum: abc\r\nX-Other:  d \r\n\r\n",
     "POST|/upload?step=2|?step=2|HTTP/1.1|\\r\\n {Host=h}{Transfer-Encoding=chunked} "
     "Chunked<5;name=one|A|0;last>{X-Checksum=abc}{X-Other=d}[a=1&b=2&c=3%204]",
     nullptr},
    {"a chunked response",
     "GET /feed HTTP/1.1\r\nHost: h\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
     "4\r\nq=%2\r\n3;x=\"y\"\r\n0ab\r\n0\r\n\r\n",
     "GET|/feed|-|HTTP/1.1|\\r\\n {Host=h} None[]",
     "HTTP/1.1|200|OK|\\r\\n {Transfer-Encoding=chunked} Chunked<4|3;x=\"y\"|0>[q=%20ab]"},
    {"a chunked body of the last chunk alone, after a Content-Length of 0",
     "PUT /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
     "HTTP/1.1 201 Created\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
     "PUT|/x|-|HTTP/1.1|\\r\\n {Content-Length=0} ContentLength[]",
     "HTTP/1.1|201|Created|\\r\\n {Transfer-Encoding=gzip, chunked} Chunked<0>[]"},
    {"LF line ends only",
     "POST /f?x=1 HTTP/1.1\nHost: h\nContent-Length: 3\n\na=b\n\nHTTP/1.1 204 No Content\nServer: s\n\n",
     "POST|/f?x=1|?x=1|HTTP/1.1|\\n {Host=h}{Content-Length=3} ContentLength[a=b]",
     "HTTP/1.1|204|No Content|\\n {Server=s} None[]", "", "\n\n"},
    {"CRLF and LF mixed",
     "GET /m HTTP/1.1\nA: 1\r\nB: 2\n\r\n",
     "GET|/m|-|HTTP/1.1|\\n {A=1}{B=2} None[]", nullptr},
    {"a response to the end of the file",
     "GET / HTTP/1.1\r\nHost: h\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nline one\r\nline two\r\n",
     "GET|/|-|HTTP/1.1|\\r\\n {Host=h} None[]",
     "HTTP/1.1|200|OK|\\r\\n {Content-Type=text/plain} ToEnd[line one\\r\\nline two\\r\\n]"},
    {"a response to the end of the file, which is its head's end",
     "GET / HTTP/1.1\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
     "GET|/|-|HTTP/1.1|\\r\\n  None[]", "HTTP/1.1|200|OK|\\r\\n  ToEnd[]"},
    {"a response framed by a transfer coding other than chunked",
     "GET / HTTP/1.1\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b"s,
     "GET|/|-|HTTP/1.1|\\r\\n  None[]", "HTTP/1.1|200|OK|\\r\\n {Transfer-Encoding=gzip} ToEnd[\x1f\x8b]"},
    {"blank lines between the request and the response, and after it",
     "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nx=1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok\r\n",
     "POST|/a|-|HTTP/1.1|\\r\\n {Content-Length=3} ContentLength[x=1]",
     "HTTP/1.1|200|OK|\\r\\n {Content-Length=2} ContentLength[ok]", "", "\r\n\r\n", "\r\n"},
    {"a response right after the request's body",
     "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\n"
     "x=1HTTP/1.1 302 Found\r\nLocation: /b?c=d\r\nContent-Length: 0\r\n\r\n",
     "POST|/a|-|HTTP/1.1|\\r\\n {Content-Length=3} ContentLength[x=1]",
     "HTTP/1.1|302|Found|\\r\\n {Location=/b?c=d}{Content-Length=0} ContentLength[]"},
    {"a body without a Content-Length, to the end",
     "POST /submit HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\nname=a+b&x=%3D\n",
     "POST|/submit|-|HTTP/1.1|\\r\\n {Host=h}{Content-Type=application/x-www-form-urlencoded} ToEnd[name=a+b&x=%3D\\n]",
     nullptr},
    {"a body without a Content-Length that starts with blank lines",
     "POST /s HTTP/1.1\r\n\r\n\r\nq=1",
     "POST|/s|-|HTTP/1.1|\\r\\n  ToEnd[\\r\\nq=1]", nullptr},
    {"a body of bytes of every value",
     "POST /b HTTP/1.1\r\nContent-Length: 4\r\n\r\n\0\r\xff\n"s,
     "POST|/b|-|HTTP/1.1|\\r\\n {Content-Length=4} ContentLength[\0\\r\xff\\n]"s, nullptr},
    {"blank lines before the request and after it",
     "\r\n\nGET /a HTTP/1.1\r\nHost: h\r\n\r\n\r\n\n",
     "GET|/a|-|HTTP/1.1|\\r\\n {Host=h} None[]", nullptr, "\r\n\n", "", "\r\n\n"},
    {"folded, empty and blank values",
     "GET / HTTP/1.1\r\nX-Long: first\r\n  second\r\nX-Empty:\r\nX-Blank: \t \r\nX-Tight:tight\r\n"
     "X-Fold-First:\r\n\tonly\r\n\r\n",
     "GET|/|-|HTTP/1.1|\\r\\n {X-Long=first\\r\\n  second}{X-Empty=}{X-Blank=}{X-Tight=tight}"
     "{X-Fold-First=only} None[]",
     nullptr},
    {"a response to HEAD, with the Content-Length of what it would carry",
     "HEAD /h HTTP/1.1\r\nHost: h\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n",
     "HEAD|/h|-|HTTP/1.1|\\r\\n {Host=h} None[]", "HTTP/1.1|200|OK|\\r\\n {Content-Length=1234} None[]"},
    {"a 304 with the Content-Length of what it would carry",
     "GET / HTTP/1.1\r\nIf-None-Match: \"e\"\r\n\r\nHTTP/1.1 304 Not Modified\r\nContent-Length: 99\r\n\r\n",
     "GET|/|-|HTTP/1.1|\\r\\n {If-None-Match=\"e\"} None[]",
     "HTTP/1.1|304|Not Modified|\\r\\n {Content-Length=99} None[]"},
    {"a tunnel opened by CONNECT",
     "CONNECT example.test:443 HTTP/1.1\r\nHost: example.test:443\r\n\r\nHTTP/1.1 200 Connection established\r\n\r\n",
     "CONNECT|example.test:443|-|HTTP/1.1|\\r\\n {Host=example.test:443} None[]",
     "HTTP/1.1|200|Connection established|\\r\\n  None[]"},
    {"a status line without a reason",
     "GET / HTTP/1.1\r\n\r\nHTTP/1.0 200\r\nContent-Length: 0\r\n\r\n",
     "GET|/|-|HTTP/1.1|\\r\\n  None[]", "HTTP/1.0|200||\\r\\n {Content-Length=0} ContentLength[]"},
    {"spaces doubled in the start lines",
     "GET  /x  HTTP/1.0\r\n\r\nHTTP/1.1  200  OK\r\nContent-Length: 0\r\n\r\n",
     "GET|/x|-|HTTP/1.0|\\r\\n  None[]", "HTTP/1.1|200| OK|\\r\\n {Content-Length=0} ContentLength[]"},
    {"an absolute target", "GET http://example.test/p?a=1 HTTP/1.1\r\n\r\n",
     "GET|http://example.test/p?a=1|?a=1|HTTP/1.1|\\r\\n  None[]", nullptr},
    {"an empty query", "GET /p? HTTP/1.1\r\n\r\n", "GET|/p?|?|HTTP/1.1|\\r\\n  None[]", nullptr},
    {"a '?' in the fragment", "GET /p#a?b HTTP/1.1\r\n\r\n", "GET|/p#a?b|-|HTTP/1.1|\\r\\n  None[]", nullptr},
    {"the target of OPTIONS", "OPTIONS * HTTP/1.1\r\n\r\n", "OPTIONS|*|-|HTTP/1.1|\\r\\n  None[]", nullptr},
    {"UTF-8 in the target and a value", "GET /caf\xc3\xa9?q=\xc3\xa9 HTTP/1.1\r\nX-Name: J\xc3\xb6rg\r\n\r\n",
     "GET|/caf\xc3\xa9?q=\xc3\xa9|?q=\xc3\xa9|HTTP/1.1|\\r\\n {X-Name=J\xc3\xb6rg} None[]", nullptr},
};

TEST(HttpMessage, ReadsEachShapeIntoSpansOfTheText) {
    for (const Shape &shape : kShapes) {
        SCOPED_TRACE(shape.what);
        // Spans are offsets, so they must be read against the same bytes that were parsed; this
        // one view serves the parser and the checks.
        const std::string_view text = shape.text;
        // The name is what an error would start with; the parser works on the text, and the test
        // writes no such file.
        const HttpMessage message = parseHttpMessage(text, "x.http");
        EXPECT_EQ(summary(text, message.request), shape.request);
        expectPart(text, message.request);
        // Both sides must agree on whether there is a response before the summaries are compared,
        // because shape.response is null when none is expected.
        ASSERT_EQ(message.response.has_value(), shape.response != nullptr);
        if (message.response) {
            EXPECT_EQ(summary(text, *message.response), shape.response);
            expectPart(text, *message.response);
        }
        EXPECT_EQ(message.before.of(text), shape.before);
        EXPECT_EQ(message.between.of(text), shape.between);
        EXPECT_EQ(message.after.of(text), shape.after);
        // The checks above look inside a part; this one looks at how the parts join.
        expectWholeText(text, message);
    }
}

TEST(HttpMessage, ReadsHeadersOfAnySize) {
    // A small header follows the large one to show that the offsets after it are still right.
    const std::string text = "GET / HTTP/1.1\r\nX-Big: " + kBigValue + "\r\nHost: h\r\n\r\n";
    const HttpMessage message = parseHttpMessage(text, "x.http");
    // Guards the two indexes below.
    ASSERT_EQ(message.request.headers.size(), 2u);
    EXPECT_EQ(message.request.headers[0].value.of(text), kBigValue);
    EXPECT_EQ(message.request.headers[1].value.of(text), "h");
    expectWholeText(text, message);
}

// message is the complete text of the error, file name and line number included, so new wording in
// the parser has to be repeated in these rows.
struct Error {
    const char *what;
    std::string text;
    const char *message;
};

const std::string kChunked = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";  // 3 lines
const std::string kGet = "GET / HTTP/1.1\r\n\r\n";                                       // 2 lines

const Error kErrors[] = {
    {"an empty file", "", "x.http:1: the file is empty"},
    {"blank lines alone", "\r\n\n", "x.http:1: the file holds only blank lines, no request"},
    {"an unknown method", "FETCH / HTTP/1.1\r\n\r\n", "x.http:1: bad request line: invalid HTTP method"},
    {"a version of one digit, after blank lines", "\n\nGET / HTTP/2\r\n\r\n",
     "x.http:3: bad request line: invalid HTTP version"},
    {"a version whose letters are not HTTP", "GET / HXYZ/1.1\r\n\r\n",
     "x.http:1: bad request line: invalid HTTP version"},
    {"a version cut short by the line end", "GET / HTTP/1.\n\n", "x.http:1: bad request line: invalid HTTP version"},
    {"a version broken over two lines", "GET / HTT\n/1.1\r\n\r\n", "x.http:1: bad request line: invalid HTTP version"},
    {"a request line without a version", "GET /\r\nHost: h\r\n\r\n", "x.http:1: bad request line: no HTTP version"},
    {"a response first", "HTTP/1.1 200 OK\r\n\r\n",
     "x.http:1: bad request line: the file starts with a response, not a request"},
    {"a header line without a colon", "GET / HTTP/1.1\r\nHost: h\r\nAccept text/html\r\n\r\n",
     "x.http:3: a header line without a colon"},
    {"a header line without a colon, at the end of the file", "GET / HTTP/1.1\r\nHost: h\r\nAccept\n\n",
     "x.http:3: a header line without a colon"},
    {"a space in a header name", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length : 3\r\n\r\nabc",
     "x.http:3: bad header line: a space in the name \"Content-Length \""},
    {"a control byte in a value", "GET / HTTP/1.1\r\nA: a\x01z\r\n\r\n",
     "x.http:2: bad header line: invalid character in header"},
    {"a CR in a value", "GET / HTTP/1.1\r\nA: a\rz\r\n\r\n", "x.http:2: bad header line: LF character expected"},
    {"a CR ending a status line", kGet + "HTTP/1.1 200 OK\rX-A: b\r\n\r\n",
     "x.http:3: a CR that does not end a line (no LF after it)"},
    {"a CR ending an empty value", "GET / HTTP/1.1\r\nA:\rXB: c\r\n\r\n",
     "x.http:2: a CR that does not end a line (no LF after it)"},
    {"a CR for the blank line", "GET / HTTP/1.1\r\nA: b\r\n\rX",
     "x.http:3: a CR that does not end a line (no LF after it)"},
    {"a Content-Length past the end", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc",
     "x.http:3: the request's body has 3 of the 10 bytes its Content-Length gives"},
    {"a Content-Length short of the body", "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc\r\ndef",
     "x.http:5: bytes that are neither blank lines nor a response follow the request: its body ends after "
     "the 3 bytes its Content-Length (line 2) gives"},
    {"a bad Content-Length", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n",
     "x.http:2: bad header line: invalid character in content-length header"},
    {"two Content-Lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nHost: h\r\ncontent-length: 3\r\n\r\nabc",
     "x.http:4: bad header line: unexpected content-length header"},
    {"a Content-Length beside chunked",
     "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
     "x.http:2: bad header line: unexpected content-length header"},
    {"a request's transfer coding other than chunked",
     "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\nabc",
     "x.http:3: bad header line: request has invalid transfer-encoding"},
    {"a bad status code", kGet + "HTTP/1.1 2000 OK\r\n\r\n", "x.http:3: bad status line: invalid HTTP status code"},
    {"a response of HTTP/2", kGet + "\r\nHTTP/2 200\r\n\r\n", "x.http:4: bad status line: invalid HTTP version"},
    {"a response's head cut short", kGet + "HTTP/1.1 200 OK\r\nServer: s\r\n",
     "x.http:4: the file ends in the response's headers, before the blank line that ends them"},
    {"a request's head cut short", "GET / HTTP/1.1\r\nHost: h\r\n",
     "x.http:2: the file ends in the request's headers, before the blank line that ends them"},
    {"a response's Content-Length past the end", kGet + "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab",
     "x.http:4: the response's body has 2 of the 5 bytes its Content-Length gives"},
    {"bytes after the response's body", kGet + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokay",
     "x.http:6: bytes follow the response: its body ends after the 2 bytes its Content-Length (line 4) gives"},
    {"bytes after a 304", kGet + "HTTP/1.1 304 Not Modified\r\n\r\n\r\nbody",
     "x.http:6: bytes follow the response: it has no body (status 304)"},
    {"bytes after a chunked response", kGet + "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nz",
     "x.http:8: bytes follow the response: its chunked body ends at the blank line after its last chunk"},
    {"bytes after a chunked request", kChunked + "0\r\n\r\nxyz",
     "x.http:6: bytes that are neither blank lines nor a response follow the request: its chunked body ends "
     "at the blank line after its last chunk"},
    {"a chunk cut short", kChunked + "5\r\nab", "x.http:4: the file ends in a chunk: it has 2 of its 5 bytes"},
    {"a chunk's data without its CRLF at the end", kChunked + "3\r\nabc",
     "x.http:4: the chunk's data does not end after the 3 bytes its size gives: no CRLF follows"},
    {"a chunk longer than its size", kChunked + "1\r\nab\r\n3\r\nabc\r\n0\r\n\r\n",
     "x.http:4: the chunk's data does not end after the 1 byte its size gives: no CRLF follows"},
    {"a chunk longer than its size by two", kChunked + "3\r\nabcXY0\r\n\r\n",
     "x.http:4: the chunk's data does not end after the 3 bytes its size gives: no CRLF follows"},
    {"no last chunk", kChunked + "3\r\nabc\r\n",
     "x.http:5: the chunked body has no last chunk (a \"0\" line, then a blank line)"},
    {"no chunk at all", kChunked, "x.http:3: the chunked body has no last chunk (a \"0\" line, then a blank line)"},
    {"no blank line after the last chunk", kChunked + "3\r\nabc\r\n0\r\n",
     "x.http:6: the file ends in the trailers, before the blank line that ends the chunked body"},
    {"a chunked body of LF line ends", "POST / HTTP/1.1\nTransfer-Encoding: chunked\n\n3\nabc\n0\n\n",
     "x.http:4: bad chunk size line: invalid character in chunk size header (a chunked body's lines end in CRLF)"},
    {"a chunk size that is no number", kChunked + "x\r\n",
     "x.http:4: bad chunk size line: invalid character in chunk size header"},
    {"a bare LF in a chunk extension", kChunked + "3;a\nb\r\nabc\r\n0\r\n\r\n",
     "x.http:4: bad chunk size line: it does not end in CRLF"},
    {"a CR ending a chunk size line", kChunked + "3\rXabc\r\n0\r\n\r\n",
     "x.http:4: bad chunk size line: it does not end in CRLF"},
    {"a trailer line without a colon", kChunked + "0\r\nX-A: b\r\nchecksum\r\n\r\n",
     "x.http:6: a trailer line without a colon"},
    {"a bad trailer line", kChunked + "0\r\nX-A: a\x01\r\n\r\n",
     "x.http:5: bad trailer line: invalid character in header"},
    {"a CR for the blank line after the trailers", kChunked + "0\r\n\rX",
     "x.http:5: a CR that does not end a line (no LF after it)"},
};

TEST(HttpMessage, NamesTheLineOfEachError) {
    for (const Error &error : kErrors) {
        // The try is inside the loop, so one text that goes wrong does not hide the results of
        // those after it.
        try {
            parseHttpMessage(error.text, "x.http");
            // Reached when nothing was thrown. ADD_FAILURE records that and lets the loop go on,
            // so a malformed text that is accepted counts as a failure too.
            ADD_FAILURE() << error.what << ": read without an error";
        } catch (const dfe_convert::InputError &e) {
            // The whole message must match, not a part of it. An exception that is no InputError
            // is not caught here; it ends the loop and fails the test.
            EXPECT_EQ(std::string(e.what()), error.message) << error.what;
        }
    }
}

}  // namespace
