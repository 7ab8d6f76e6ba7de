#include "reading/parameters.h"

#include <strings.h>

#include <cctype>

namespace dfe_convert {

std::vector<ParameterSpan> splitParameterSpans(std::string_view text) {
    std::vector<ParameterSpan> spans;
    std::size_t start = 0;
    // With start equal to the size, as after "a=1&", find gives npos and the empty part is
    // skipped; start then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            ParameterSpan span;
            span.begin = start;
            span.end = end;
            // The position found is relative to the part: in "a=1&b=2" the second part starts at
            // 4, so its '=' is at 4 + 1 = 5.
            const std::size_t equals = text.substr(start, end - start).find('=');
            if (equals != std::string_view::npos) span.equals = start + equals;
            spans.push_back(span);
        }
        start = end + 1;
    }
    return spans;
}

std::vector<NamedBytes> splitParameters(std::string_view text) {
    std::vector<NamedBytes> pairs;
    for (const ParameterSpan &span : splitParameterSpans(text))
        pairs.push_back({std::string(span.name(text)), std::string(span.value(text))});
    return pairs;
}

bool usesPlusForBlanks(std::string_view text) {
    return text.find('+') != std::string_view::npos && text.find("%20") == std::string_view::npos;
}

std::string withPlusForBlanks(std::string_view encoded) {
    std::string text;
    text.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded.compare(i, 3, "%20") == 0) {
            text += '+';
            i += 2;
        } else {
            text += encoded[i];
        }
    }
    return text;
}

bool isFormMimeType(std::string_view mimeType) {
    static const std::string_view kForm = "application/x-www-form-urlencoded";
    std::size_t i = 0;
    while (i < mimeType.size() && mimeType[i] == ' ') ++i;
    if (mimeType.size() - i < kForm.size()) return false;
    for (std::size_t k = 0; k < kForm.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(mimeType[i + k])) != kForm[k]) return false;
    i += kForm.size();
    while (i < mimeType.size() && mimeType[i] == ' ') ++i;
    // Only the end or a ';' may follow, so a longer type that merely begins with the form type is
    // refused.
    return i == mimeType.size() || mimeType[i] == ';';
}

std::string charsetOf(std::string_view contentType) {
    // Lowering byte by byte keeps the length, so offsets found here also fit contentType, from
    // which the value is returned in its own case.
    std::string lowered;
    for (char c : contentType) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t semicolon = lowered.find(';'); semicolon != std::string::npos;
         semicolon = lowered.find(';', semicolon + 1)) {
        std::size_t i = semicolon + 1;
        while (i < lowered.size() && lowered[i] == ' ') ++i;
        if (lowered.compare(i, 8, "charset=") != 0) continue;
        i += 8;
        const bool quoted = i < lowered.size() && lowered[i] == '"';
        if (quoted) ++i;
        std::size_t end = lowered.find(quoted ? "\"" : ";", i);
        // An unclosed quote, or a value with no ';' after it, runs to the end.
        if (end == std::string::npos) end = lowered.size();
        while (!quoted && end > i && lowered[end - 1] == ' ') --end;
        return std::string(contentType.substr(i, end - i));
    }
    return std::string();
}

std::string_view queryOf(std::string_view url, bool *found) {
    // The fragment goes first, so a '?' after '#' does not start a query.
    const std::string_view withoutFragment = url.substr(0, url.find('#'));
    const std::size_t question = withoutFragment.find('?');
    if (found != nullptr) *found = question != std::string_view::npos;
    if (question == std::string_view::npos) return std::string_view();
    return withoutFragment.substr(question + 1);
}

// Sized once, each piece appended in place.
std::string headerBlockOf(const std::vector<NamedBytes> &headers) {
    std::size_t size = 0;
    // The 4 covers ": " and CR LF; the last header needs no CR LF, so the size is never too small.
    for (const NamedBytes &header : headers) size += header.name.size() + header.value.size() + 4;
    std::string block;
    block.reserve(size);
    for (const NamedBytes &header : headers) {
        if (!block.empty()) block += "\r\n";
        block.append(header.name).append(": ").append(header.value);
    }
    return block;
}

namespace {

// The "name=value" pairs of a Cookie header, blanks around them left out.
std::vector<ParameterSpan> cookiePairs(std::string_view header) {
    std::vector<ParameterSpan> pairs;
    for (std::size_t start = 0; start <= header.size();) {
        std::size_t end = header.find(';', start);
        if (end == std::string_view::npos) end = header.size();
        std::size_t begin = start, last = end;
        while (begin < last && header[begin] == ' ') ++begin;
        while (last > begin && header[last - 1] == ' ') --last;
        if (last > begin) {
            ParameterSpan pair{begin, header.substr(begin, last - begin).find('='), last};
            if (pair.equals != std::string_view::npos) pair.equals += begin;
            pairs.push_back(pair);
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace

bool carryCookieEdits(const std::vector<NamedBytes> &headers, const std::vector<NamedBytes> &cookies,
                      std::vector<std::pair<std::size_t, std::string>> &out) {
    std::size_t next = 0;  // the cookie the next pair stands for
    for (std::size_t h = 0; h < headers.size(); ++h) {
        if (strcasecmp(headers[h].name.c_str(), "cookie") != 0) continue;
        const std::string &text = headers[h].value;
        std::string edited;
        std::size_t copied = 0;
        for (const ParameterSpan &pair : cookiePairs(text)) {
            if (next >= cookies.size()) return false;
            const NamedBytes &cookie = cookies[next++];
            if (pair.name(text) == cookie.name && pair.value(text) == cookie.value &&
                (pair.equals != std::string_view::npos || cookie.value.empty()))
                continue;
            edited.append(text, copied, pair.begin - copied);
            edited.append(cookie.name).append("=").append(cookie.value);
            copied = pair.end;
        }
        if (copied == 0) continue;
        edited.append(text, copied, text.size() - copied);
        out.emplace_back(h, std::move(edited));
    }
    return next == cookies.size();
}

bool cookieHeadersHold(const std::vector<NamedBytes> &headers, const std::vector<NamedBytes> &cookies) {
    std::vector<std::pair<std::size_t, std::string>> edited;
    return hasCookieHeader(headers) && carryCookieEdits(headers, cookies, edited) && edited.empty();
}

bool hasCookieHeader(const std::vector<NamedBytes> &headers) {
    for (const NamedBytes &header : headers)
        if (strcasecmp(header.name.c_str(), "cookie") == 0) return true;
    return false;
}

}  // namespace dfe_convert
