#include "reading/http_mark.h"

#include <nlohmann/json.hpp>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "basics/errors.h"
#include "reading/har_paths.h"
#include "text/base64.h"
#include "text/digest.h"
#include "text/utf8.h"

namespace dfe_convert {
namespace {

using nlohmann::json;

constexpr char kLists[] = "lists", kBodies[] = "bodies", kChunks[] = "chunks";

// Bytes as a string, or {"base64": ...} when they are not UTF-8.
json bytesJson(const std::string &bytes) {
    if (isValidUtf8(bytes)) return bytes;
    std::string base64;
    appendBase64(base64, bytes);
    return json{{"base64", base64}};
}

std::string bytesOf(const json &value) {
    if (value.is_string()) return value.get<std::string>();
    const std::optional<std::string> bytes = decodeBase64(value.at("base64").get<std::string>());
    if (!bytes) throw std::invalid_argument("base64");
    return *bytes;
}

json styleJson(const RecordedStyle &style) {
    switch (style.kind) {
        case RecordedStyle::AsItStands: return nullptr;
        case RecordedStyle::Canonical: return "=";
        case RecordedStyle::Plus: return "+";
        case RecordedStyle::Verbatim: return json::array({bytesJson(style.recorded), style.digest});
    }
    return nullptr;
}

RecordedStyle styleOf(const json &value) {
    RecordedStyle style;
    if (value.is_null()) return style;
    if (value == "=") style.kind = RecordedStyle::Canonical;
    else if (value == "+") style.kind = RecordedStyle::Plus;
    else if (value.is_array() && value.size() == 2 && value[1].is_string()) {
        style.kind = RecordedStyle::Verbatim;
        style.digest = value[1].get<std::string>();
        style.recorded = bytesOf(value[0]);
    } else {
        throw std::invalid_argument("a style");
    }
    return style;
}

// The text from `at` up to its line end, without it.
std::string_view lineFrom(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<HttpList> listsOf(const HttpExchange &exchange) {
    return {{kRequestHeadersPath, &exchange.requestHeaders, false},
            {kRequestCookiesPath, &exchange.cookies, true},
            {kQueryPath, &exchange.query, true},
            {kFormPath, &exchange.form, true},
            {kResponseHeadersPath, &exchange.responseHeaders, false}};
}

namespace {

bool startsWithName(std::string_view line, const char *name) {
    const std::size_t size = std::strlen(name);
    return line.size() > size && line[size] == ':' && strncasecmp(line.data(), name, size) == 0;
}

// The header lines of the head that starts at `at`, and where its body starts.
struct Head {
    std::vector<std::size_t> lines;  // offsets
    std::size_t end = std::string_view::npos;
};

Head headAt(std::string_view text, std::size_t at) {
    Head head;
    for (std::size_t line = text.find('\n', at); line != std::string_view::npos; line = text.find('\n', line + 1)) {
        if (lineFrom(text, line + 1).empty()) {
            const std::size_t next = text.find('\n', line + 1);
            head.end = next == std::string_view::npos ? text.size() : next + 1;
            return head;
        }
        head.lines.push_back(line + 1);
    }
    return head;
}

std::optional<std::string_view> markIn(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
    for (std::size_t line : headAt(text, start).lines) {
        const std::string_view header = lineFrom(text, line);
        if (startsWithName(header, kHttpMarkHeader)) {
            std::string_view value = header.substr(std::strlen(kHttpMarkHeader) + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            return value;
        }
    }
    return std::nullopt;
}

// The value of the head's header `name`: its offset and size.
std::optional<std::pair<std::size_t, std::size_t>> valueIn(std::string_view text, const Head &head,
                                                           const char *name) {
    std::optional<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t line : head.lines) {
        const std::string_view header = lineFrom(text, line);
        if (!startsWithName(header, name)) continue;
        std::size_t from = line + std::strlen(name) + 1, to = line + header.size();
        while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
        found = std::make_pair(from, to - from);
    }
    return found;
}

// "HTTP/d.d ddd", as the parser reads a status line.
bool isStatusLine(std::string_view line) {
    const auto digit = [&](std::size_t i) { return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); };
    return line.substr(0, 5) == "HTTP/" && digit(5) && line.size() > 6 && line[6] == '.' && digit(7) &&
           line.size() > 8 && line[8] == ' ' && digit(9) && digit(10) && digit(11);
}

// A chunked body this host wrote as one chunk: its size line says how long
// the chunk now is, up to the last chunk ("0") before `bodyEnd`.
std::ptrdiff_t setChunkSize(std::string &text, const Head &head, std::size_t bodyEnd) {
    const std::size_t sizeEnd = text.find("\r\n", head.end);
    if (sizeEnd == std::string::npos || sizeEnd >= bodyEnd) return 0;
    std::size_t last = std::string::npos;
    for (std::size_t at = text.find("\r\n0", sizeEnd); at != std::string::npos && at < bodyEnd;
         at = text.find("\r\n0", at + 1))
        if (at + 3 < text.size() && (text[at + 3] == '\r' || text[at + 3] == ';')) last = at;
    if (last == std::string::npos || last < sizeEnd + 2) return 0;
    char size[32];
    std::snprintf(size, sizeof size, "%zx", last - (sizeEnd + 2));
    const std::size_t digits = text.find_first_of(";\r", head.end) - head.end;
    text.replace(head.end, digits, size);
    return static_cast<std::ptrdiff_t>(std::strlen(size)) - static_cast<std::ptrdiff_t>(digits);
}

// Sets the Content-Length of the part whose head is `head` to the bytes
// from its end to `bodyEnd`, or the size of the one chunk the mark says
// `path` was written as; answers how many bytes the text grew by.
std::ptrdiff_t setLength(std::string &text, const Head &head, std::size_t bodyEnd, const HttpMark &mark,
                         const char *path) {
    // Only the last part's end is known whatever its chunks hold: the chunk of
    // a request followed by its response keeps the size it has.
    const bool oneChunk = mark.chunks.count(path) != 0 && (path == kResponseBodyPath || !mark.response);
    if (valueIn(text, head, "Transfer-Encoding")) return oneChunk ? setChunkSize(text, head, bodyEnd) : 0;
    if (!(path == kRequestBodyPath ? mark.requestLength : mark.responseLength)) return 0;
    const std::optional<std::pair<std::size_t, std::size_t>> length = valueIn(text, head, "Content-Length");
    if (!length || bodyEnd < head.end) return 0;
    const std::string now = std::to_string(bodyEnd - head.end);
    // A length as recorded ("007") stays while it is right.
    const std::string recorded = text.substr(length->first, length->second);
    char *end = nullptr;
    const unsigned long long size = std::strtoull(recorded.c_str(), &end, 10);
    if (!recorded.empty() && *end == '\0' && size == bodyEnd - head.end) return 0;
    text.replace(length->first, length->second, now);
    return static_cast<std::ptrdiff_t>(now.size()) - static_cast<std::ptrdiff_t>(length->second);
}

}  // namespace

bool holdsHttpMark(std::string_view text) { return markIn(text).has_value(); }

std::string withTargetBlanksHidden(std::string_view text) {
    std::string copy(text);
    std::size_t start = 0;
    while (start < copy.size() && (copy[start] == '\r' || copy[start] == '\n')) ++start;
    // Between the blanks after the method and those before the version.
    const std::string_view line = lineFrom(copy, start);
    std::size_t first = line.find(' '), last = line.rfind(' ');
    if (first == std::string_view::npos) return copy;
    while (first < last && line[first + 1] == ' ') ++first;
    while (last > first && line[last - 1] == ' ') --last;
    for (std::size_t i = first + 1; i < last; ++i)
        if (copy[start + i] == ' ') copy[start + i] = '+';
    return copy;
}

std::string asEdited(std::string_view text) {
    std::string copy(text);
    std::size_t start = 0;
    while (start < copy.size() && (copy[start] == '\r' || copy[start] == '\n')) ++start;
    HttpMark mark;
    try {
        mark = readHttpMark(*markIn(text), "");
    } catch (const InputError &) {
        return copy;  // the parser's reading says what is wrong
    }
    const Head request = headAt(copy, start);
    if (request.end == std::string_view::npos) return copy;
    // The response starts at the first status line after the request's
    // head, which may follow a body without a line end.
    // As its Content-Length says when a response stands there still, else
    // the first status line after the request's head.
    std::size_t response = std::string_view::npos;
    if (const auto length = valueIn(copy, request, "Content-Length")) {
        char *end = nullptr;
        const std::string digits = copy.substr(length->first, length->second);
        const unsigned long long size = std::strtoull(digits.c_str(), &end, 10);
        const std::size_t given = request.end + static_cast<std::size_t>(size) + mark.between;
        if (mark.response && *end == '\0' && given < copy.size() && copy.compare(given, 5, "HTTP/") == 0)
            response = given;
    }
    for (std::size_t at = copy.find("HTTP/", request.end);
         mark.response && response == std::string_view::npos && at != std::string::npos; at = copy.find("HTTP/", at + 1))
        if (isStatusLine(lineFrom(copy, at))) response = at;
    const auto endOf = [&](std::size_t size, std::size_t blanks) { return size >= blanks ? size - blanks : size; };
    if (response == std::string_view::npos) {
        setLength(copy, request, endOf(copy.size(), mark.after), mark, kRequestBodyPath);
        return copy;
    }
    response += setLength(copy, request, endOf(response, mark.between), mark, kRequestBodyPath);
    const Head head = headAt(copy, response);
    if (head.end != std::string_view::npos)
        setLength(copy, head, endOf(copy.size(), mark.after), mark, kResponseBodyPath);
    return copy;
}


HttpMark readHttpMark(std::string_view value, const std::string &where) {
    HttpMark mark;
    try {
        const json document = json::parse(value);
        for (const auto &[path, elements] : document.at(kLists).items()) {
            std::vector<MarkedElement> &marked = mark.lists[path];
            for (const json &element : elements)
                marked.push_back({element.at(0).get<std::string>(), styleOf(element.at(1)), styleOf(element.at(2))});
        }
        if (document.contains(kBodies))
            for (const auto &[path, style] : document.at(kBodies).items()) mark.bodies[path] = styleOf(style);
        mark.between = document.value("between", std::size_t{0});
        mark.after = document.value("after", std::size_t{0});
        mark.response = document.value("response", false);
        mark.requestLength = document.value("requestLength", false);
        if (document.contains("lengths"))
            mark.lengths = document.at("lengths").get<std::map<std::string, std::string>>();
        mark.responseLength = document.value("responseLength", false);
        if (document.contains(kChunks))
            for (const auto &[path, lines] : document.at(kChunks).items())
                for (const json &line : lines) mark.chunks[path].push_back(bytesOf(line));
    } catch (const std::exception &) {
        throw InputError(where + ": the " + kHttpMarkHeader +
                         " header is not one this program wrote; remove it to encode every value");
    }
    return mark;
}

std::string httpMarkText(const HttpMark &mark) {
    json document = {{kLists, json::object()}};
    for (const auto &[path, elements] : mark.lists) {
        json &list = document[kLists][path] = json::array();
        for (const MarkedElement &element : elements)
            list.push_back(json::array({element.name, styleJson(element.nameStyle), styleJson(element.valueStyle)}));
    }
    for (const auto &[path, style] : mark.bodies) document[kBodies][path] = styleJson(style);
    for (const auto &[path, lines] : mark.chunks)
        for (const std::string &line : lines) document[kChunks][path].push_back(bytesJson(line));
    if (mark.between != 0) document["between"] = mark.between;
    if (mark.after != 0) document["after"] = mark.after;
    if (mark.response) document["response"] = true;
    if (mark.requestLength) document["requestLength"] = true;
    if (!mark.lengths.empty()) document["lengths"] = mark.lengths;
    if (mark.responseLength) document["responseLength"] = true;
    return document.dump(-1, ' ', true, json::error_handler_t::strict);
}

std::vector<const MarkedElement *> alignedMarks(const HttpMark &mark, const HttpList &list, std::string_view text) {
    std::vector<const MarkedElement *> aligned(list.pairs->size(), nullptr);
    const auto found = mark.lists.find(list.path);
    if (found == mark.lists.end()) return aligned;
    const std::vector<MarkedElement> &marked = found->second;
    std::map<std::string, std::size_t> seen;  // by the digest of a name: how many came before
    for (std::size_t i = 0; i < aligned.size(); ++i) {
        const std::string name = digestOf((*list.pairs)[i].name.of(text));
        std::size_t occurrence = seen[name]++;
        for (const MarkedElement &element : marked)
            if (element.name == name && occurrence-- == 0) {
                aligned[i] = &element;
                break;
            }
    }
    return aligned;
}

namespace {

// Whether an encoding run converts a value marked so, as it now stands.
bool converts(const RecordedStyle &style, std::string_view now) {
    switch (style.kind) {
        case RecordedStyle::AsItStands: return false;
        case RecordedStyle::Canonical:
        case RecordedStyle::Plus: return true;
        case RecordedStyle::Verbatim: return digestOf(now) != style.digest;
    }
    return false;
}

}  // namespace

void followHttpMark(const HttpExchange &http, std::string_view text, const std::string &name, HarEntry &entry) {
    const HttpHeaderLine &line = http.message.request.headers[*http.markLine];
    const HttpMark mark = readHttpMark(line.value.of(text), name + ": " + kHttpMarkHeader);
    entry.selective = true;
    for (const HttpList &list : listsOf(http)) {
        const std::vector<const MarkedElement *> aligned = alignedMarks(mark, list, text);
        for (std::size_t i = 0; i < aligned.size(); ++i) {
            const HttpPair &pair = (*list.pairs)[i];
            const MarkedElement *element = aligned[i];
            const bool added = element == nullptr && list.encodesAdded;
            if (added || (element != nullptr && converts(element->nameStyle, pair.name.of(text))))
                entry.selected.insert(elementPath(list.path, i, "name"));
            if (added || (element != nullptr && converts(element->valueStyle, pair.value.of(text))))
                entry.selected.insert(elementPath(list.path, i, "value"));
        }
    }
    const struct {
        const char *path;
        const std::string *body;
    } bodies[] = {{kRequestBodyPath, &entry.exchange.requestBody}, {kResponseBodyPath, &entry.exchange.responseBody}};
    for (const auto &body : bodies) {
        const auto found = mark.bodies.find(body.path);
        if (found != mark.bodies.end() && converts(found->second, *body.body)) entry.selected.insert(body.path);
    }
}

}  // namespace dfe_convert
