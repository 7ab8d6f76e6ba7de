#include "typical_exchange.h"

#include <utility>

#include "bench_inputs.h"

namespace bench {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The Content-Length of 2048 is the size formBody() is cut to, so the two numbers have to change
// together.
Pairs requestHeaders() {
    return {{"Host", "shop.example.com"},
            {"User-Agent", "ExampleClient/4.2 (X11; Linux x86_64; rv:109.0)"},
            {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
            {"Accept-Language", "en-GB,en;q=0.7,de;q=0.3"},
            {"Accept-Encoding", "gzip, deflate, br"},
            {"Content-Type", "application/x-www-form-urlencoded"},
            {"Content-Length", "2048"},
            {"Origin", "https://shop.example.com"},
            {"Connection", "keep-alive"},
            {"Referer", "https://shop.example.com/basket/checkout?step=2"},
            {"Upgrade-Insecure-Requests", "1"},
            {"Sec-Fetch-Dest", "document"},
            {"Sec-Fetch-Mode", "navigate"},
            {"Sec-Fetch-Site", "same-origin"},
            {"Sec-Fetch-User", "?1"},
            {"Cache-Control", "max-age=0"},
            {"Pragma", "no-cache"},
            {"DNT", "1"},
            {"X-Requested-With", "XMLHttpRequest"},
            {"X-Request-Id", "7f3c9a2e-41d8-4b6f-9e0a-5c2d8b1f6a47"}};
}

// requestHeaders() has no Cookie entry; the cookies go in a list of their own, already split into
// names and values.
Pairs cookies() {
    return {{"session", "eyJ1c2VyIjoiYW5uIiwiZXhwIjoxNzAwMDAwMDAwfQ=="},
            {"theme", "dark"},
            {"basket", "item=1042&qty=2|item=77&qty=1"},
            {"lang", "en-GB"},
            {"consent", "analytics:no;ads:no"}};
}

Pairs responseHeaders() {
    return {{"Date", "Tue, 14 Nov 2023 10:12:31 GMT"},
            {"Server", "frontend/2.3"},
            {"Content-Type", "text/html; charset=utf-8"},
            {"Content-Length", "18342"},
            {"Cache-Control", "no-store, no-cache, must-revalidate"},
            {"Expires", "Thu, 19 Nov 1981 08:52:00 GMT"},
            {"Set-Cookie", "session=eyJ1c2VyIjoiYW5uIn0=; Path=/; HttpOnly; SameSite=Lax"},
            {"Vary", "Accept-Encoding"},
            {"Strict-Transport-Security", "max-age=31536000; includeSubDomains"},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "SAMEORIGIN"},
            {"Referrer-Policy", "strict-origin-when-cross-origin"},
            {"Content-Security-Policy", "default-src 'self'; img-src 'self' data:"},
            {"Connection", "keep-alive"},
            {"Location", "/basket/confirmation?order=58213"}};
}

// A checkout form as a browser would send it, cut to 2 KiB.
std::string formBody() {
    std::string body =
        "first_name=Ann&last_name=O%27Neil&email=ann.oneil%40example.org&street=12+High+Street"
        "&city=Little+Whinging&postcode=AB1+2CD&country=GB&phone=%2B44+20+7946+0958";
    // Each round adds an item and a quantity from 1 to 5: i = 7 adds item7 and qty7=3. The loop
    // ends at or past 2048 bytes, so the resize below can only shorten the text, never pad it with
    // NULs.
    for (int i = 0; body.size() < 2048; ++i)
        body += "&item" + std::to_string(i) + "=Caf%C3%A9+cr%C3%A8me+%26+tea&qty" +
                std::to_string(i) + "=" + std::to_string(i % 5 + 1);
    body.resize(2048);
    return body;
}

// Headers of a few bytes each, as most of a real header list is.
Pairs shortRequestHeaders() {
    return {{"Host", "example.com"},      {"Accept", "*/*"},
            {"Accept-Encoding", "gzip"},  {"Accept-Language", "en"},
            {"Connection", "keep-alive"}, {"DNT", "1"},
            {"Pragma", "no-cache"},       {"Cache-Control", "no-cache"},
            {"Sec-Fetch-Dest", "empty"},  {"Sec-Fetch-Mode", "cors"},
            {"Sec-Fetch-Site", "same-origin"}, {"TE", "trailers"},
            {"Upgrade-Insecure-Requests", "1"}, {"Content-Length", "0"},
            {"Origin", "null"},           {"Priority", "u=1"},
            {"Sec-GPC", "1"},             {"Save-Data", "on"},
            {"Viewport-Width", "1280"},   {"Width", "640"},
            {"DPR", "2"},                 {"Device-Memory", "8"},
            {"RTT", "50"},                {"Downlink", "10"}};
}

Pairs shortResponseHeaders() {
    return {{"Server", "nginx"},          {"Date", "today"},
            {"Content-Type", "text/css"}, {"Content-Length", "512"},
            {"Connection", "close"},      {"Vary", "Accept"},
            {"Age", "0"},                 {"ETag", "abc123"},
            {"Expires", "0"},             {"Pragma", "no-cache"},
            {"X-Cache", "HIT"},           {"Via", "1.1 proxy"},
            {"Accept-Ranges", "bytes"},   {"Content-Encoding", "gzip"},
            {"Cache-Control", "private"}, {"X-Frame-Options", "DENY"},
            {"X-XSS-Protection", "0"},    {"Allow", "GET"},
            {"Content-Language", "en"},   {"Retry-After", "120"},
            {"Timing-Allow-Origin", "*"}, {"X-Served-By", "cache-1"},
            {"X-Timer", "S1"},            {"Alt-Svc", "clear"}};
}

std::string queryString() { return "q=url+encoding&page=2&sort=price_desc&filter=in%2Dstock"; }

}  // namespace

// The constructors are private, which keeps std::make_unique out; hence the bare new.
std::unique_ptr<TypicalExchange> TypicalExchange::plain() {
    return std::unique_ptr<TypicalExchange>(new TypicalExchange(false));
}

std::unique_ptr<TypicalExchange> TypicalExchange::encoded() {
    return std::unique_ptr<TypicalExchange>(new TypicalExchange(true));
}

std::unique_ptr<TypicalExchange> TypicalExchange::shortHeaders(bool encoded) {
    return std::unique_ptr<TypicalExchange>(new TypicalExchange(encoded, true));
}

// The unnamed bool only selects this overload; its value is not read. Cookies, body and search
// path stay as entity_{} left them, so fields() holds 96 texts, from two lists of 24 pairs.
TypicalExchange::TypicalExchange(bool encode, bool) : encode_(encode) {
    entity_.requestHeaders = list(shortRequestHeaders());
    entity_.responseHeaders = list(shortResponseHeaders());
}

// The order of these calls is the order of fields(): 40 pairs give 80 texts, then come the body
// and the query, 82 in all.
TypicalExchange::TypicalExchange(bool encode) : encode_(encode) {
    entity_.requestHeaders = list(requestHeaders());
    entity_.requestCookies = list(cookies());
    entity_.responseHeaders = list(responseHeaders());
    entity_.requestBody = keep(formBody());
    entity_.searchPath = keep(queryString());
}

// The Buffer is taken from the stored string, as the parameter dies on return. A short string may
// keep its bytes inside the string object, so texts_ must not relocate its elements: a vector
// growing here would leave earlier Buffers dangling.
Buffer TypicalExchange::keep(std::string text) {
    texts_.push_back(encode_ ? percentEncode(text) : std::move(text));
    return bufferOf(texts_.back());
}

PairList TypicalExchange::list(const Pairs &pairs) {
    std::vector<NameValuePair *> elements;
    for (const auto &[name, value] : pairs) {
        // Each record has its own heap block, so the pointer put in elements survives growth of
        // pairs_.
        pairs_.push_back(std::make_unique<NameValuePair>());
        pairs_.back()->name = keep(name);
        pairs_.back()->value = keep(value);
        elements.push_back(pairs_.back().get());
    }
    // The null ends the list, which carries no count: five cookies make six pointers.
    elements.push_back(nullptr);
    // Moving hands over the heap array, and growth of lists_ moves the inner vectors the same way,
    // so data() stays valid.
    lists_.push_back(std::move(elements));
    return lists_.back().data();
}

}  // namespace bench
