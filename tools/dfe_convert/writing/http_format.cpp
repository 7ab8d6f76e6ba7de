// --format http: the message itself, its converted values in place of their
// text and everything else as it was read. Decoding adds one header,
// Urlencoding-Dfe, that says how each changed value was recorded, so that
// encoding gives the recorded message back byte for byte and an edit reaches
// the encoded message; encoding takes it away. A body whose length changed
// gets its Content-Length (or its chunks) anew.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "reading/har_paths.h"
#include "reading/http_exchange.h"
#include "reading/http_mark.h"
#include "reading/parameters.h"
#include "text/digest.h"
#include "writing/output_format.h"

namespace dfe_convert {
namespace {

// A recorded text kept in the mark is at most this long: longer ones that
// encoding would not give back are left as recorded.
constexpr std::size_t kLongestKept = 4096;

class HttpDocument final : public DocumentWriter {
public:
    HttpDocument(const DocumentRun &, std::string &out) : DocumentWriter(out) {}

    void head(const InputPiece &) override {}
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override { return text; }
    void entriesEnd(const InputPiece &, const RunSummary &) override {}
    void tail() override {}
};

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lowercase is not what encoding writes
}

// Whether `text` is what encoding writes: unreserved bytes, and escapes in
// capitals of every other byte.
bool isCanonical(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isUnreserved(static_cast<unsigned char>(text[i]))) continue;
        if (text[i] != '%' || i + 2 >= text.size()) return false;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0 || isUnreserved(static_cast<unsigned char>(high * 16 + low))) return false;
        i += 2;
    }
    return true;
}

RecordedStyle styleOf(std::string_view recorded, std::string_view decoded) {
    RecordedStyle style;
    if (isCanonical(recorded)) {
        style.kind = RecordedStyle::Canonical;
        return style;
    }
    std::string blanks(recorded);
    for (std::size_t at = blanks.find('+'); at != std::string::npos; at = blanks.find('+', at + 3))
        blanks.replace(at, 1, "%20");
    if (usesPlusForBlanks(recorded) && isCanonical(blanks)) {
        style.kind = RecordedStyle::Plus;
        return style;
    }
    style.kind = RecordedStyle::Verbatim;
    style.recorded = std::string(recorded);
    style.digest = digestOf(decoded);
    return style;
}

// What a value may not hold where it stands: bytes that would end it or
// split it when the message is read again.
enum class Place { HeaderName, HeaderValue, CookieName, CookieValue, QueryName, QueryValue, FormName, FormValue };

bool isControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isTokenChar(unsigned char c) {
    return isUnreserved(c) || std::string_view("!#$%&'*+^`|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Why the text cannot stand in its place, or null.
const char *unfitFor(Place place, std::string_view text) {
    if (place == Place::HeaderName) {
        if (text.empty()) return "it is empty";
        for (unsigned char c : text)
            if (!isTokenChar(c)) return "it is not a header name";
        return nullptr;
    }
    const bool inBody = place == Place::FormName || place == Place::FormValue;
    for (unsigned char c : text) {
        if (!inBody && isControl(c)) return "it holds a control byte";
        if ((place == Place::QueryName || place == Place::QueryValue || inBody) && c == '&')
            return "it holds '&', which would split it";
        if ((place == Place::QueryName || place == Place::FormName || place == Place::CookieName) && c == '=')
            return "it holds '=', which would split it";
        if ((place == Place::QueryName || place == Place::QueryValue) && c == '#')
            return "it holds '#', which would end the query";
        if ((place == Place::CookieName || place == Place::CookieValue) && c == ';')
            return "it holds ';', which would split the cookies";
    }
    const bool trimmed = place == Place::HeaderValue || place == Place::CookieName || place == Place::CookieValue;
    if (trimmed && !text.empty() && (isBlank(text.front()) || isBlank(text.back())))
        return "it begins or ends with a blank, which reading drops";
    return nullptr;
}

struct Replacement {
    Span span;
    std::string text;
};

class MessageWriter {
public:
    MessageWriter(const ConvertedEntry &c, const EntryText &t)
        : c_(c), t_(t), http_(readHttpExchange(t.json, *t.place.sourceName)), text_(http_.text) {
        if (!c_.decoding && http_.markLine)
            mark_ = readHttpMark(http_.message.request.headers[*http_.markLine].value.of(text_),
                                 *t.place.sourceName + ": " + kHttpMarkHeader);
    }

    void write(std::string &out);

private:
    void writeList(const HttpList &list, const ListResult &result, Place namePlace, Place valuePlace);
    void writeElement(const char *path, std::size_t i, const char *part, Span span, const Outcome &outcome,
                      Place place, const RecordedStyle *marked, RecordedStyle &style);
    void writeBody(const char *path, const HttpPart &part, const Outcome &outcome);
    std::string chunked(const char *path, const HttpPart &part, std::string_view body) const;
    void writeLength(const char *path, const HttpPart &part);
    void writeMark();
    void warn(const std::string &pointer, const char *why) {
        t_.warnings->push_back("at " + pointer + ": left as recorded: " + why);
    }

    const ConvertedEntry &c_;
    const EntryText &t_;
    HttpExchange http_;
    std::string_view text_;  // what the spans are of
    HttpMark mark_;     // encoding: as read; decoding: as written
    std::vector<Replacement> replacements_;
};

void MessageWriter::writeElement(const char *path, std::size_t i, const char *part, Span span,
                                 const Outcome &outcome, Place place, const RecordedStyle *marked,
                                 RecordedStyle &style) {
    const std::string_view now = span.of(text_);
    if (!c_.decoding) {
        if (outcome.converted) {
            std::string encoded(outcome.bytes);
            if (marked != nullptr && marked->kind == RecordedStyle::Plus) encoded = withPlusForBlanks(encoded);
            if (encoded != now) replacements_.push_back({span, encoded});
        } else if (marked != nullptr && marked->kind == RecordedStyle::Verbatim && digestOf(now) == marked->digest) {
            replacements_.push_back({span, marked->recorded});
        }
        return;
    }
    // A value that decoded to itself was URL-encoded all the same: an edit
    // of it is encoded.
    if (!outcome.converted) return;
    const std::string pointer = part != nullptr ? elementPath(path, i, part) : std::string(path);
    if (outcome.truncated) return warn(pointer, "its decoded text is cut at %00");
    if (const char *why = unfitFor(place, outcome.bytes)) return warn(pointer, why);
    const bool endsTarget = (place == Place::QueryName || place == Place::QueryValue) &&
                            span.end() == http_.message.request.query.end();
    if (endsTarget && !outcome.bytes.empty() && isBlank(outcome.bytes.back()))
        return warn(pointer, "it ends with a blank, which would end the request's target");
    style = styleOf(now, outcome.bytes);
    if (outcome.bytes == now) return;
    if (style.kind == RecordedStyle::Verbatim && now.size() > kLongestKept) {
        style = RecordedStyle();
        return warn(pointer, "encoding would not give its recorded text back, which is too long to keep");
    }
    replacements_.push_back({span, std::string(outcome.bytes)});
}

void MessageWriter::writeList(const HttpList &list, const ListResult &result, Place namePlace, Place valuePlace) {
    const std::vector<const MarkedElement *> aligned = alignedMarks(mark_, list, text_);
    std::vector<MarkedElement> written;
    for (std::size_t i = 0; i < list.pairs->size(); ++i) {
        const HttpPair &pair = (*list.pairs)[i];
        const MarkedElement *marked = aligned[i];
        MarkedElement element;
        writeElement(list.path, i, "name", pair.name, c_.nameOf(result, i), namePlace,
                     marked != nullptr ? &marked->nameStyle : nullptr, element.nameStyle);
        // A Cookie header is written through its cookies.
        const std::string_view name = pair.name.of(text_);
        const bool cookies = list.path == kRequestHeadersPath && name.size() == 6 &&
                             strncasecmp(name.data(), "Cookie", 6) == 0;
        if (!cookies)
            writeElement(list.path, i, "value", pair.value, c_.valueOf(result, i), valuePlace,
                         marked != nullptr ? &marked->valueStyle : nullptr, element.valueStyle);
        const bool nameChanged = element.nameStyle.kind != RecordedStyle::AsItStands;
        element.name = digestOf(nameChanged ? c_.nameOf(result, i).bytes : pair.name.of(text_));
        written.push_back(std::move(element));
    }
    if (c_.decoding) mark_.lists[list.path] = std::move(written);
}

// The size a chunk's size line gives, as the parser read it: blanks, then
// hex digits.
std::optional<std::size_t> chunkSizeOf(std::string_view line) {
    std::size_t at = 0, size = 0, digits = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    for (; at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])); ++at, ++digits) {
        if (size > (SIZE_MAX >> 4)) return std::nullopt;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[at])));
        size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (digits == 0) return std::nullopt;
    return size;
}

// One chunk for the new body, or the recorded chunks again when it is as
// long as they were; the last chunk and the trailers as they are.
std::string MessageWriter::chunked(const char *path, const HttpPart &part, std::string_view body) const {
    const std::string lineEnd = "\r\n";
    std::string text;
    const auto recorded = mark_.chunks.find(path);
    std::vector<std::pair<std::string, std::size_t>> chunks;  // size line, size
    if (recorded != mark_.chunks.end()) {
        std::size_t total = 0;
        bool read = true;
        for (const std::string &line : recorded->second) {
            const std::optional<std::size_t> size = chunkSizeOf(line);
            read = read && size.has_value();
            if (!read) break;
            chunks.emplace_back(line, *size);
            total += *size;
        }
        if (!read || total != body.size()) chunks.clear();
    }
    if (chunks.empty() && !body.empty()) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx", body.size());
        chunks.emplace_back(size, body.size());
    }
    std::size_t at = 0;
    for (const auto &[line, size] : chunks) {
        text += line + lineEnd;
        text += body.substr(at, size);
        text += lineEnd;
        at += size;
    }
    const HttpChunk &last = part.chunks.back();
    text += text_.substr(last.line.offset, part.rawBody.end() - last.line.offset);
    return text;
}

void MessageWriter::writeBody(const char *path, const HttpPart &part, const Outcome &outcome) {
    const std::string_view now = part.body;
    std::string body;
    if (!c_.decoding) {
        const auto marked = mark_.bodies.find(path);
        const RecordedStyle *style = marked != mark_.bodies.end() ? &marked->second : nullptr;
        if (outcome.converted) {
            body = std::string(outcome.bytes);
            if (style != nullptr && style->kind == RecordedStyle::Plus) body = withPlusForBlanks(body);
        } else if (style != nullptr && style->kind == RecordedStyle::Verbatim && digestOf(now) == style->digest) {
            body = style->recorded;
        } else {
            return;
        }
    } else {
        RecordedStyle style;
        if (!outcome.converted) return;
        if (outcome.truncated) return warn(path, "its decoded text is cut at %00");
        style = styleOf(now, outcome.bytes);
        if (style.kind == RecordedStyle::Verbatim && now.size() > kLongestKept)
            return warn(path, "encoding would not give its recorded text back, which is too long to keep");
        mark_.bodies[path] = style;
        if (part.framing == HttpPart::Framing::Chunked) {
            std::vector<std::string> &lines = mark_.chunks[path];
            for (const HttpChunk &chunk : part.chunks)
                if (chunk.data.size != 0) lines.push_back(std::string(chunk.line.of(text_).substr(0, chunk.line.size - 2)));
        }
        body = std::string(outcome.bytes);
    }
    if (body == now) return;
    if (part.framing == HttpPart::Framing::Chunked) {
        replacements_.push_back({part.rawBody, chunked(path, part, body)});
        return;
    }
    replacements_.push_back({part.rawBody, body});
}

// A body whose values or whole text changed length says so in its
// Content-Length.
void MessageWriter::writeLength(const char *path, const HttpPart &part) {
    if (part.framing != HttpPart::Framing::ContentLength) return;
    std::size_t length = part.rawBody.size;
    for (const Replacement &r : replacements_)
        if (r.span.offset >= part.rawBody.offset && r.span.end() <= part.rawBody.end())
            length = length - r.span.size + r.text.size();
    if (length == part.body.size()) return;
    std::string text = std::to_string(length);
    // The recorded text of the length ("008") comes back with it.
    const std::string_view now = part.contentLength.of(text_);
    const auto recorded = mark_.lengths.find(path);
    if (c_.decoding) mark_.lengths[path] = std::string(now);
    else if (recorded != mark_.lengths.end() && std::strtoull(recorded->second.c_str(), nullptr, 10) == length)
        text = recorded->second;
    if (text != now) replacements_.push_back({part.contentLength, text});
}

// As the last header of the request, in its line ends.
void MessageWriter::writeMark() {
    const HttpPart &request = http_.message.request;
    mark_.between = http_.message.between.size;
    mark_.after = http_.message.after.size;
    mark_.response = http_.message.response.has_value();
    mark_.requestLength = request.framing == HttpPart::Framing::ContentLength;
    mark_.responseLength = mark_.response && http_.message.response->framing == HttpPart::Framing::ContentLength;
    const std::size_t end = request.head.end();
    const std::size_t blankLine = end - (end >= 2 && text_[end - 2] == '\r' ? 2 : 1);
    replacements_.push_back(
        {{blankLine, 0}, std::string(kHttpMarkHeader) + ": " + httpMarkText(mark_) + std::string(request.lineEnd)});
}

void MessageWriter::write(std::string &out) {
    const std::vector<HttpList> lists = listsOf(http_);
    const Place places[][2] = {{Place::HeaderName, Place::HeaderValue},
                               {Place::CookieName, Place::CookieValue},
                               {Place::QueryName, Place::QueryValue},
                               {Place::FormName, Place::FormValue},
                               {Place::HeaderName, Place::HeaderValue}};
    const ListResult *results[] = {&c_.requestHeaders, &c_.requestCookies, &c_.query, &c_.form, &c_.responseHeaders};
    for (std::size_t l = 0; l < lists.size(); ++l) writeList(lists[l], *results[l], places[l][0], places[l][1]);
    if (!http_.isForm) writeBody(kRequestBodyPath, http_.message.request, c_.requestBody());
    if (http_.message.response) writeBody(kResponseBodyPath, *http_.message.response, c_.responseBody());
    writeLength(kRequestBodyPath, http_.message.request);
    if (http_.message.response) writeLength(kResponseBodyPath, *http_.message.response);
    if (http_.markLine) replacements_.push_back({http_.message.request.headers[*http_.markLine].line, ""});
    if (c_.decoding) writeMark();
    std::stable_sort(replacements_.begin(), replacements_.end(),
                     [](const Replacement &a, const Replacement &b) { return a.span.offset < b.span.offset; });
    std::size_t at = 0;
    for (const Replacement &r : replacements_) {
        out += text_.substr(at, r.span.offset - at);
        out += r.text;
        at = r.span.end();
    }
    out += text_.substr(at);
}

void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &text) {
    MessageWriter(converted, text).write(out);
}

}  // namespace

const OutputFormat kHttpFormat = {
    "http", "http input only: the message with the converted values, which --encode converts back", true,
    true, ".http", "http", false, makeDocument<HttpDocument>, writeEntry};

}  // namespace dfe_convert
