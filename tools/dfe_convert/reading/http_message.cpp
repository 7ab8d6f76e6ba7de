#include "reading/http_message.h"

#include <http_parser.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "basics/errors.h"
#include "text/printable.h"

namespace dfe_convert {
namespace {

using Framing = HttpPart::Framing;

std::size_t lineOf(std::string_view text, std::size_t offset) {
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

[[noreturn]] void fail(const std::string &name, std::string_view text, std::size_t offset,
                       const std::string &problem) {
    throw InputError(name + ":" + std::to_string(lineOf(text, offset)) + ": " + problem);
}

// The line end just before `at`: 2 for CRLF, 1 for LF, 0 for none.
std::size_t lineEndBefore(std::string_view text, std::size_t at) {
    if (at == 0 || text[at - 1] != '\n') return 0;
    return at >= 2 && text[at - 2] == '\r' ? 2 : 1;
}

// Past the CR and LF bytes from `at`, which http-parser skips before a message.
std::size_t skipBlankLines(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
}

std::string bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

bool isBlankOrFold(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Span trimmed(std::string_view text, std::size_t from, std::size_t to) {
    while (from < to && isBlankOrFold(text[from])) ++from;
    while (to > from && isBlankOrFold(text[to - 1])) --to;
    return {from, to - from};
}

const HttpHeaderLine *lastNamed(std::string_view text, const std::vector<HttpHeaderLine> &fields,
                                const char *name) {
    const std::size_t size = std::strlen(name);
    for (auto field = fields.rbegin(); field != fields.rend(); ++field)
        if (field->name.size == size && strncasecmp(text.data() + field->name.offset, name, size) == 0)
            return &*field;
    return nullptr;
}

// How `part` ends, for a message about the bytes after it.
std::string howItEnds(std::string_view text, const HttpPart &part) {
    if (part.framing == Framing::ContentLength)
        return "its body ends after the " + bytes(part.body.size()) + " its Content-Length (line " +
               std::to_string(lineOf(text, part.contentLength.offset)) + ") gives";
    if (part.framing == Framing::Chunked) return "its chunked body ends at the blank line after its last chunk";
    return "it has no body (status " + std::to_string(part.status) + ")";
}

// One request or response through http-parser. The rest of the text is one
// buffer and the parser is paused only between elements, so each element
// comes in one call. It is paused where a position is needed that a notify
// callback does not get: the end of the headers, of each chunk's size line,
// of the message.
class PartReader {
public:
    PartReader(std::string_view text, const std::string &name, bool request, unsigned requestMethod)
        : text_(text), name_(name), request_(request), requestMethod_(requestMethod) {}

    HttpPart read(std::size_t begin);
    unsigned method() const { return parser_.method; }

private:
    enum class Stop { None, HeadersDone, ChunkHeader, MessageDone };

    static PartReader &of(http_parser *parser) { return *static_cast<PartReader *>(parser->data); }
    static const http_parser_settings &settings();
    static int onUrl(http_parser *parser, const char *at, std::size_t size);
    static int onHeaderField(http_parser *parser, const char *at, std::size_t size);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, std::size_t size);
    static int onChunkHeader(http_parser *parser);
    static int onMessageComplete(http_parser *parser);

    int pause(Stop stop);
    bool skipsBody() const;
    std::size_t stopped(std::size_t at, bool atEof);
    void finishHead(std::size_t end);
    void readStartLine(std::size_t end);
    void readTarget();
    void finishFields(std::vector<HttpHeaderLine> &fields, std::size_t end);
    void checkLineEnds(Span span) const;
    void addChunk(std::size_t lineEnd);
    void checkChunkEnd(const HttpChunk &chunk) const;
    void finishBody(std::size_t end, bool atEof);
    [[noreturn]] void fail(std::size_t offset, const std::string &problem) const {
        dfe_convert::fail(name_, text_, offset, problem);
    }
    [[noreturn]] void parseError(http_errno error, std::size_t offset) const;
    [[noreturn]] void endsEarly() const;

    std::string_view text_;
    const std::string &name_;
    const bool request_;
    const unsigned requestMethod_;  // the request's, for a response
    http_parser parser_{};
    HttpPart part_;
    std::size_t begin_ = 0;
    Stop stop_ = Stop::None;
    bool headersDone_ = false;
    std::uint64_t declared_ = 0;  // the Content-Length, or the size of the last chunk
};

const http_parser_settings &PartReader::settings() {
    static const http_parser_settings settings = [] {
        // The library refuses more than 80 KiB of header (HTTP_MAX_HEADER_SIZE,
        // Debian's build keeps it); a saved exchange has what it has. The
        // setting is process-wide, and dfe-convert its only user.
        http_parser_set_max_header_size(UINT32_MAX);
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_url = onUrl;
        s.on_header_field = onHeaderField;
        s.on_headers_complete = onHeadersComplete;
        s.on_body = onBody;
        s.on_chunk_header = onChunkHeader;
        s.on_message_complete = onMessageComplete;
        return s;
    }();
    return settings;
}

int PartReader::onUrl(http_parser *parser, const char *at, std::size_t size) {
    PartReader &reader = of(parser);
    reader.part_.target = {static_cast<std::size_t>(at - reader.text_.data()), size};
    return 0;
}

int PartReader::onHeaderField(http_parser *parser, const char *at, std::size_t size) {
    PartReader &reader = of(parser);
    auto &fields = reader.headersDone_ ? reader.part_.trailerFields : reader.part_.headers;
    fields.push_back({{}, {static_cast<std::size_t>(at - reader.text_.data()), size}, {}});
    return 0;
}

int PartReader::onHeadersComplete(http_parser *parser) {
    PartReader &reader = of(parser);
    reader.headersDone_ = true;
    reader.pause(Stop::HeadersDone);
    return reader.skipsBody() ? 1 : 0;  // 1: no body, whatever the headers say
}

int PartReader::onBody(http_parser *parser, const char *at, std::size_t size) {
    of(parser).part_.body.append(at, size);
    return 0;
}

int PartReader::onChunkHeader(http_parser *parser) {
    PartReader &reader = of(parser);
    reader.declared_ = parser->content_length;
    return reader.pause(Stop::ChunkHeader);
}

int PartReader::onMessageComplete(http_parser *parser) { return of(parser).pause(Stop::MessageDone); }

int PartReader::pause(Stop stop) {
    stop_ = stop;
    http_parser_pause(&parser_, 1);
    return 0;
}

// A response to HEAD, or a 304, keeps the Content-Length of what it would
// have carried; a 2xx to CONNECT starts a tunnel.
bool PartReader::skipsBody() const {
    if (request_) return false;
    const unsigned status = parser_.status_code;
    return status / 100 == 1 || status == 204 || status == 304 || requestMethod_ == HTTP_HEAD ||
           (requestMethod_ == HTTP_CONNECT && status / 100 == 2);
}

HttpPart PartReader::read(std::size_t begin) {
    begin_ = begin;
    http_parser_init(&parser_, request_ ? HTTP_REQUEST : HTTP_RESPONSE);
    parser_.data = this;
    std::size_t pos = begin;
    for (;;) {
        // Given no bytes, the parser takes it that the file ends there.
        const bool atEof = pos == text_.size();
        const std::size_t left = text_.size() - pos;
        stop_ = Stop::None;
        const std::size_t used = http_parser_execute(&parser_, &settings(), text_.data() + pos, left);
        const http_errno error = HTTP_PARSER_ERRNO(&parser_);
        if (error == HPE_PAUSED) {
            http_parser_pause(&parser_, 0);
            pos = stopped(pos + used, atEof);
            if (stop_ == Stop::MessageDone) return std::move(part_);
        } else if (atEof) {
            endsEarly();
        } else if (error != HPE_OK || used != left) {
            parseError(error, pos + used);
        } else {
            pos = text_.size();
        }
    }
}

// Where to go on from.
std::size_t PartReader::stopped(std::size_t at, bool atEof) {
    if (stop_ == Stop::HeadersDone)
        finishHead(at + 1);  // `at` is the blank line's LF, which the parser reads again
    else if (stop_ == Stop::ChunkHeader)
        addChunk(at);
    else
        finishBody(at, atEof);
    return at;
}

void PartReader::finishHead(std::size_t end) {
    part_.head = {begin_, end - begin_};
    checkLineEnds(part_.head);
    const std::size_t blankLine = end - lineEndBefore(text_, end);
    readStartLine(part_.headers.empty() ? blankLine : part_.headers.front().name.offset);
    finishFields(part_.headers, blankLine);
    if (skipsBody()) return;
    if (parser_.flags & F_CHUNKED) {
        part_.framing = Framing::Chunked;
    } else if (parser_.flags & F_CONTENTLENGTH) {
        part_.framing = Framing::ContentLength;
        declared_ = parser_.content_length;
        part_.contentLength = lastNamed(text_, part_.headers, "content-length")->value;
    }
}

// `end`: where the line after it starts.
void PartReader::readStartLine(std::size_t end) {
    const std::size_t lineEnd = lineEndBefore(text_, end);
    part_.lineEnd = text_.substr(end - lineEnd, lineEnd);
    part_.startLine = {begin_, end - lineEnd - begin_};
    const std::size_t firstSpace = begin_ + part_.startLine.of(text_).find(' ');
    if (request_) {
        part_.method = {begin_, firstSpace - begin_};
        std::size_t version = part_.target.end();
        while (text_[version] == ' ') ++version;
        part_.version = {version, part_.startLine.end() - version};
        // http-parser reads "GET /" as HTTP/0.9, headers and all; lenient, it
        // takes any byte for the letters of "HTTP/", a LF too.
        if (part_.version.size == 0) fail(begin_, "bad request line: no HTTP version");
        if (part_.version.of(text_).substr(0, 5) != "HTTP/")
            fail(begin_, std::string("bad request line: ") + http_errno_description(HPE_INVALID_VERSION));
        readTarget();
        return;
    }
    part_.version = {begin_, firstSpace - begin_};
    std::size_t code = firstSpace;
    while (text_[code] == ' ') ++code;
    std::size_t codeEnd = code;
    while (std::isdigit(static_cast<unsigned char>(text_[codeEnd]))) ++codeEnd;
    part_.statusCode = {code, codeEnd - code};
    part_.status = static_cast<int>(parser_.status_code);
    const std::size_t reason = codeEnd < part_.startLine.end() ? codeEnd + 1 : codeEnd;
    part_.reason = {reason, part_.startLine.end() - reason};
}

void PartReader::readTarget() {
    const std::string_view target = part_.target.of(text_);
    const std::size_t hash = std::min(target.find('#'), target.size());
    const std::size_t mark = target.substr(0, hash).find('?');
    if (mark == std::string_view::npos) return;
    part_.hasQuery = true;
    part_.query = {part_.target.offset + mark + 1, hash - mark - 1};
}

// A field's lines run from its name to the next field's name, the last
// one's to `end`, where the blank line starts.
void PartReader::finishFields(std::vector<HttpHeaderLine> &fields, std::size_t end) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        HttpHeaderLine &field = fields[i];
        // Lenient, http-parser takes a space into a name: "Content-Length : 4"
        // would frame no body.
        if (field.name.of(text_).find(' ') != std::string_view::npos)
            fail(field.name.offset, "bad header line: a space in the name \"" + printable(field.name.of(text_)) + "\"");
        const std::size_t next = i + 1 < fields.size() ? fields[i + 1].name.offset : end;
        field.line = {field.name.offset, next - field.name.offset};
        field.value = trimmed(text_, field.name.end() + 1, next - lineEndBefore(text_, next));
    }
}

// Debian builds http-parser lenient (HTTP_PARSER_STRICT 0): in places it
// takes a CR and whatever byte follows for a line end.
void PartReader::checkLineEnds(Span span) const {
    const char *p = text_.data() + span.offset;
    const char *end = p + span.size;
    while ((p = static_cast<const char *>(std::memchr(p, '\r', static_cast<std::size_t>(end - p))))) {
        if (p + 1 == end || p[1] != '\n')
            fail(static_cast<std::size_t>(p - text_.data()), "a CR that does not end a line (no LF after it)");
        p += 2;
    }
}

void PartReader::addChunk(std::size_t lineEnd) {
    std::size_t start = part_.head.end();
    if (!part_.chunks.empty()) {
        checkChunkEnd(part_.chunks.back());
        start = part_.chunks.back().data.end() + 2;
    }
    HttpChunk chunk;
    chunk.line = {start, lineEnd - start};
    // Lenient, the parser skips a bare LF in an extension, and takes a CR and
    // any byte after it for the line end.
    if (chunk.line.of(text_).find('\n') != chunk.line.size - 1)
        fail(start, "bad chunk size line: it does not end in CRLF");
    std::size_t digits = start;
    while (std::isxdigit(static_cast<unsigned char>(text_[digits]))) ++digits;
    chunk.size = {start, digits - start};
    chunk.data = {lineEnd, static_cast<std::size_t>(declared_)};
    part_.chunks.push_back(chunk);
}

// Lenient, the parser skips the two bytes after a chunk's data, whatever they are.
void PartReader::checkChunkEnd(const HttpChunk &chunk) const {
    if (text_.substr(chunk.data.end(), 2) != "\r\n")
        fail(chunk.line.offset,
             "the chunk's data does not end after the " + bytes(chunk.data.size) + " its size gives: no CRLF follows");
}

void PartReader::finishBody(std::size_t end, bool atEof) {
    const std::size_t start = part_.head.end();
    part_.rawBody = {start, end - start};
    if (atEof) part_.framing = Framing::ToEnd;
    if (part_.framing != Framing::Chunked) return;
    const std::size_t trailers = part_.chunks.back().line.end();
    part_.trailers = {trailers, end - trailers};
    checkLineEnds(part_.trailers);
    finishFields(part_.trailerFields, end - lineEndBefore(text_, end));
}

void PartReader::parseError(http_errno error, std::size_t offset) const {
    std::string what = http_errno_description(error);
    // Found at a second field or at the blank line: the field itself says more.
    if (error == HPE_UNEXPECTED_CONTENT_LENGTH || error == HPE_INVALID_TRANSFER_ENCODING) {
        const char *name = error == HPE_UNEXPECTED_CONTENT_LENGTH ? "content-length" : "transfer-encoding";
        const HttpHeaderLine *field = lastNamed(text_, part_.headers, name);
        fail(field ? field->name.offset : offset, "bad header line: " + what);
    }
    const bool inTrailers = !part_.chunks.empty() && part_.chunks.back().data.size == 0;
    if (headersDone_ && !inTrailers) {
        // Lenient, the parser skipped what follows a chunk too long for its size.
        if (!part_.chunks.empty()) checkChunkEnd(part_.chunks.back());
        if (text_[offset] == '\n') what += " (a chunked body's lines end in CRLF)";
        fail(offset, "bad chunk size line: " + what);
    }
    if (!headersDone_ && offset <= text_.find('\n', begin_)) {
        if (request_ && text_.compare(begin_, 5, "HTTP/") == 0)
            what = "the file starts with a response, not a request";
        fail(offset, std::string(request_ ? "bad request line: " : "bad status line: ") + what);
    }
    const std::string kind = inTrailers ? "trailer" : "header";
    const std::size_t lineStart = text_.rfind('\n', offset - 1) + 1;
    const std::string_view line = text_.substr(lineStart, text_.find('\n', offset) - lineStart);
    if (error == HPE_INVALID_HEADER_TOKEN && line.find(':') == std::string_view::npos)
        fail(offset, "a " + kind + " line without a colon");
    fail(offset, "bad " + kind + " line: " + what);
}

void PartReader::endsEarly() const {
    const std::size_t last = text_.size() - 1;
    const std::string part = request_ ? "request" : "response";
    if (!headersDone_)
        fail(last, "the file ends in the " + part + "'s headers, before the blank line that ends them");
    if (part_.framing == Framing::ContentLength)
        fail(part_.contentLength.offset, "the " + part + "'s body has " +
                                             std::to_string(text_.size() - part_.head.end()) + " of the " +
                                             bytes(declared_) + " its Content-Length gives");
    if (!part_.chunks.empty()) {
        const HttpChunk &chunk = part_.chunks.back();
        if (chunk.data.size == 0)
            fail(last, "the file ends in the trailers, before the blank line that ends the chunked body");
        const std::size_t have = text_.size() - chunk.data.offset;
        if (have < chunk.data.size)
            fail(chunk.line.offset,
                 "the file ends in a chunk: it has " + std::to_string(have) + " of its " + bytes(chunk.data.size));
        checkChunkEnd(chunk);
    }
    fail(last, "the chunked body has no last chunk (a \"0\" line, then a blank line)");
}

}  // namespace

HttpMessage parseHttpMessage(std::string_view text, const std::string &name) {
    if (text.empty()) fail(name, text, 0, "the file is empty");
    HttpMessage message;
    const std::size_t start = skipBlankLines(text, 0);
    if (start == text.size()) fail(name, text, 0, "the file holds only blank lines, no request");
    message.before = {0, start};
    PartReader requestReader(text, name, true, 0);
    message.request = requestReader.read(start);
    HttpPart &request = message.request;
    std::size_t end = request.rawBody.end();
    std::size_t next = skipBlankLines(text, end);
    if (next < text.size() && text.compare(next, 5, "HTTP/") != 0) {
        // Testers paste a POST without its Content-Length.
        if (request.framing != Framing::None)
            fail(name, text, next,
                 "bytes that are neither blank lines nor a response follow the request: " + howItEnds(text, request));
        request.framing = Framing::ToEnd;
        request.rawBody = {end, text.size() - end};
        request.body = std::string(request.rawBody.of(text));
        end = next = text.size();
    }
    message.between = {end, 0};
    if (next < text.size()) {
        message.between.size = next - end;
        PartReader responseReader(text, name, false, requestReader.method());
        message.response = responseReader.read(next);
        end = message.response->rawBody.end();
        next = skipBlankLines(text, end);
        if (next < text.size())
            fail(name, text, next, "bytes follow the response: " + howItEnds(text, *message.response));
    }
    message.after = {end, text.size() - end};
    return message;
}

}  // namespace dfe_convert
