#include "reading/http_har.h"

#include <strings.h>

#include <cstring>

#include "basics/limits.h"
#include "text/base64.h"
#include "text/json_out.h"
#include "text/utf8.h"

namespace dfe_convert {
namespace {

// A JSON string of any bytes: a byte that is not UTF-8 is \udcXX.
void appendString(std::string &out, std::string_view bytes) {
    std::string text;
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(bytes[i]));
            out += escape;
            ++i;
            continue;
        }
        text.clear();
        appendJsonString(text, bytes.substr(i, length));
        out.append(text, 1, text.size() - 2);
        i += length;
    }
    out += '"';
}

void appendMember(std::string &out, const char *name, std::string_view bytes) {
    out += '"';
    out += name;
    out += "\":";
    appendString(out, bytes);
}

void appendPairs(std::string &out, const char *name, std::string_view text, const std::vector<HttpPair> &pairs) {
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        out += i == 0 ? "{" : ",{";
        appendMember(out, "name", pairs[i].name.of(text));
        out += ',';
        appendMember(out, "value", pairs[i].value.of(text));
        out += '}';
    }
    out += ']';
}

std::string_view headerValue(std::string_view text, const std::vector<HttpPair> &headers, const char *name) {
    for (const HttpPair &header : headers)
        if (header.name.size == std::strlen(name) && strncasecmp(text.data() + header.name.offset, name, header.name.size) == 0)
            return header.value.of(text);
    return {};
}

// "text" and, for bytes that are not UTF-8, "encoding": "base64".
void appendBody(std::string &out, std::string_view body) {
    if (isValidUtf8(body)) {
        appendMember(out, "text", body);
        return;
    }
    out += "\"text\":\"";
    appendBase64(out, body);
    out += "\",\"encoding\":\"base64\"";
}

}  // namespace

std::string harEntryOf(const HttpExchange &http) {
    const std::string_view text = http.text;
    const HttpPart &request = http.message.request;
    std::string out = "{\"startedDateTime\":\"1970-01-01T00:00:00.000Z\",\"time\":0,\"request\":{";
    appendMember(out, "method", request.method.of(text));
    out += ',';
    std::string url(request.target.of(text));
    const std::string_view host = headerValue(text, http.requestHeaders, "Host");
    if (!url.empty() && url[0] == '/' && !host.empty()) url = "http://" + std::string(host) + url;
    appendMember(out, "url", url);
    out += ',';
    appendMember(out, "httpVersion", request.version.of(text));
    out += ',';
    appendPairs(out, "cookies", text, http.cookies);
    out += ',';
    appendPairs(out, "headers", text, http.requestHeaders);
    out += ',';
    appendPairs(out, "queryString", text, http.query);
    if (request.framing != HttpPart::Framing::None) {
        out += ",\"postData\":{";
        appendMember(out, "mimeType", headerValue(text, http.requestHeaders, "Content-Type"));
        out += ',';
        appendBody(out, request.body);
        out += '}';
    }
    out += ",\"headersSize\":-1,\"bodySize\":" + std::to_string(request.body.size()) + "}";
    if (const std::optional<HttpPart> &response = http.message.response) {
        out += ",\"response\":{\"status\":" + std::to_string(response->status) + ',';
        appendMember(out, "statusText", response->reason.of(text));
        out += ',';
        appendMember(out, "httpVersion", response->version.of(text));
        out += ",\"cookies\":[],";
        appendPairs(out, "headers", text, http.responseHeaders);
        out += ",\"content\":{\"size\":" + std::to_string(response->body.size()) + ',';
        appendMember(out, "mimeType", headerValue(text, http.responseHeaders, "Content-Type"));
        out += ',';
        appendBody(out, response->body);
        out += "},\"redirectURL\":";
        appendString(out, headerValue(text, http.responseHeaders, "Location"));
        out += ",\"headersSize\":-1,\"bodySize\":" + std::to_string(response->body.size()) + "}";
    }
    out += ",\"cache\":{},\"timings\":{\"send\":0,\"wait\":0,\"receive\":0}}";
    out.reserve(out.size() + kInputPadding);
    return out;
}

}  // namespace dfe_convert
