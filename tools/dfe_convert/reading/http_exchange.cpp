#include "reading/http_exchange.h"

#include <strings.h>

#include <cstring>

#include "reading/har_paths.h"
#include "reading/http_mark.h"
#include "reading/parameters.h"

namespace dfe_convert {
namespace {

bool named(std::string_view text, const HttpHeaderLine &line, const char *name) {
    const std::size_t size = std::strlen(name);
    return line.name.size == size && strncasecmp(text.data() + line.name.offset, name, size) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "a=1; b=2" from `value` on: each cookie without the blanks around it.
void splitCookies(std::string_view text, Span value, std::vector<HttpPair> &cookies) {
    std::size_t at = value.offset;
    const std::size_t end = value.end();
    while (at < end) {
        std::size_t stop = text.find(';', at);
        if (stop == std::string_view::npos || stop > end) stop = end;
        std::size_t from = at, to = stop;
        while (from < to && isBlank(text[from])) ++from;
        while (to > from && isBlank(text[to - 1])) --to;
        if (from < to) {
            const std::size_t equals = text.substr(from, to - from).find('=');
            if (equals == std::string_view::npos) cookies.push_back({{from, to - from}, {to, 0}});
            else cookies.push_back({{from, equals}, {from + equals + 1, to - from - equals - 1}});
        }
        at = stop + 1;
    }
}

void splitParameters(std::string_view text, Span within, std::vector<HttpPair> &pairs) {
    for (const ParameterSpan &p : splitParameterSpans(within.of(text))) {
        const std::size_t base = within.offset;
        if (p.equals == std::string_view::npos) pairs.push_back({{base + p.begin, p.end - p.begin}, {base + p.end, 0}});
        else
            pairs.push_back({{base + p.begin, p.equals - p.begin}, {base + p.equals + 1, p.end - p.equals - 1}});
    }
}

std::vector<NamedBytes> bytesOf(std::string_view text, const std::vector<HttpPair> &pairs) {
    std::vector<NamedBytes> named;
    named.reserve(pairs.size());
    for (const HttpPair &pair : pairs) named.push_back({std::string(pair.name.of(text)), std::string(pair.value.of(text))});
    return named;
}

std::vector<HttpPair> pairsOf(const std::vector<HttpHeaderLine> &lines) {
    std::vector<HttpPair> pairs;
    for (const HttpHeaderLine &line : lines) pairs.push_back({line.name, line.value});
    return pairs;
}

// The header lines as they are, but the mark, without the line end of the
// last one.
std::string headerBlockOf(std::string_view text, const HttpPart &part, std::optional<std::size_t> markLine) {
    std::string block;
    for (std::size_t i = 0; i < part.headers.size(); ++i)
        if (i != markLine) block += part.headers[i].line.of(text);
    while (!block.empty() && (block.back() == '\n' || block.back() == '\r')) block.pop_back();
    return block;
}

// "http://HOST/path" for a target of a path, as the report names the request.
std::string urlOf(std::string_view text, const HttpExchange &exchange) {
    const std::string target(exchange.message.request.target.of(text));
    if (target.empty() || target[0] != '/') return target;
    for (const HttpHeaderLine &line : exchange.message.request.headers)
        if (named(text, line, "Host")) return "http://" + std::string(line.value.of(text)) + target;
    return target;
}

}  // namespace

HttpExchange readHttpExchange(std::string_view recorded, const std::string &name) {
    HttpExchange exchange;
    exchange.text = recorded;
    if (holdsHttpMark(recorded)) {
        exchange.edited = asEdited(recorded);
        exchange.text = exchange.edited;
    }
    const std::string_view text = exchange.text;
    if (!exchange.edited.empty()) exchange.parsed = withTargetBlanksHidden(text);
    exchange.message = parseHttpMessage(exchange.edited.empty() ? text : std::string_view(exchange.parsed), name);
    const HttpPart &request = exchange.message.request;
    for (std::size_t i = 0; i < request.headers.size(); ++i) {
        const HttpHeaderLine &line = request.headers[i];
        if (named(text, line, kHttpMarkHeader)) {
            exchange.markLine = i;
            continue;
        }
        exchange.requestHeaders.push_back({line.name, line.value});
        exchange.requestHeaderLines.push_back(i);
        if (named(text, line, "Cookie")) splitCookies(text, line.value, exchange.cookies);
        if (named(text, line, "Content-Type")) exchange.isForm = isFormMimeType(line.value.of(text));
    }
    if (request.hasQuery) splitParameters(text, request.query, exchange.query);
    if (exchange.isForm && request.framing != HttpPart::Framing::Chunked &&
        request.rawBody.size == request.body.size())
        splitParameters(text, request.rawBody, exchange.form);
    else
        exchange.isForm = false;
    if (exchange.message.response) exchange.responseHeaders = pairsOf(exchange.message.response->headers);
    return exchange;
}

HarEntry httpEntryOf(const HttpExchange &http, const EntryPlace &place, bool followMarks) {
    const std::string_view text = http.text;
    HarEntry entry;
    entry.index = place.index;
    const HttpPart &request = http.message.request;
    entry.method = std::string(request.method.of(text));
    entry.url = urlOf(text, http);
    Exchange &exchange = entry.exchange;
    exchange.requestHeaders = bytesOf(text, http.requestHeaders);
    exchange.requestCookies = bytesOf(text, http.cookies);
    exchange.requestBody = request.body;
    exchange.searchPath = std::string(request.query.of(text));
    exchange.requestHeadersBlock = headerBlockOf(text, request, http.markLine);
    entry.queryParameters = bytesOf(text, http.query);
    entry.queryFromUrl = request.hasQuery;
    entry.hasForm = entry.formFromText = http.isForm;
    entry.formParameters = bytesOf(text, http.form);
    entry.hasResponse = http.message.response.has_value();
    if (const std::optional<HttpPart> &response = http.message.response) {
        entry.status = response->status;
        exchange.responseHeaders = bytesOf(text, http.responseHeaders);
        exchange.responseBody = response->body;
        exchange.responseHeadersBlock = headerBlockOf(text, *response, std::nullopt);
    }
    if (followMarks && http.markLine) followHttpMark(http, text, *place.sourceName, entry);
    return entry;
}

}  // namespace dfe_convert
