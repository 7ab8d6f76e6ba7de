/*
 * Parses the HAR text once and walks it through small nodes that pair a JSON value with its path,
 * so that a failure can name the exact spot. Required members throw when absent, optional ones
 * give an empty value, and a wrong type throws in either case. Each entry first fills an exchange
 * from the recording; the query and the two header blocks are then derived from what was read.
 * Nodes only refer to the parsed document, which has to outlive them.
 */
#include "har_reader.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "base64.h"
#include "errors.h"

namespace dfe_convert {
namespace {

using nlohmann::json;

// A value of the document together with where it stands, for messages.
class HarNode {
public:
    // Keeps references to the value and the source name, so both must outlive the node; the path
    // is its own copy.
    HarNode(const json &value, std::string pointer, const std::string &source)
        : value_(value), pointer_(std::move(pointer)), source_(source) {}

    [[noreturn]] void fail(const std::string &problem) const {
        // The root has an empty path and is shown as "/". A message reads like: x.har: at
        // /log/entries/0: missing "request".
        throw InputError(source_ + ": at " + (pointer_.empty() ? "/" : pointer_) + ": " + problem);
    }
    const HarNode &expect(bool (json::*is)() const noexcept, const char *what) const {
        if (!(value_.*is)()) fail(std::string("expected ") + what);
        return *this;
    }
    std::optional<HarNode> optionalMember(const char *key) const {
        expect(&json::is_object, "an object");
        const auto found = value_.find(key);
        // Only an absent key gives nullopt. A member that is null is still found, and then fails
        // in text() or elements() with a type error.
        if (found == value_.end()) return std::nullopt;
        return HarNode(*found, pointer_ + "/" + key, source_);
    }
    HarNode member(const char *key) const {
        std::optional<HarNode> found = optionalMember(key);
        // The path in this message is that of the object lacking the member.
        if (!found) fail(std::string("missing \"") + key + "\"");
        return *found;
    }
    const std::string &text() const {
        expect(&json::is_string, "a string");
        return value_.get_ref<const std::string &>();
    }
    std::vector<HarNode> elements() const {
        expect(&json::is_array, "an array");
        std::vector<HarNode> nodes;
        for (std::size_t i = 0; i < value_.size(); ++i)
            nodes.emplace_back(value_[i], pointer_ + "/" + std::to_string(i), source_);
        return nodes;
    }

private:
    const json &value_;
    std::string pointer_;
    const std::string &source_;
};

std::string optionalText(const HarNode &object, const char *key) {
    std::optional<HarNode> member = object.optionalMember(key);
    return member ? member->text() : std::string();
}

// Header and cookie lists: arrays of {"name", "value"} objects.
std::vector<NamedBytes> readPairs(const HarNode &message, const char *key) {
    std::vector<NamedBytes> pairs;
    std::optional<HarNode> list = message.optionalMember(key);
    if (!list) return pairs;
    // Order and duplicates are kept; an element lacking a name or value throws rather than being
    // skipped.
    for (const HarNode &element : list->elements())
        pairs.push_back({element.member("name").text(), element.member("value").text()});
    return pairs;
}

std::string readRequestBody(const HarNode &request) {
    std::optional<HarNode> postData = request.optionalMember("postData");
    return postData ? optionalText(*postData, "text") : std::string();
}

std::string readResponseBody(const HarNode &response) {
    std::optional<HarNode> content = response.optionalMember("content");
    if (!content) return std::string();
    std::optional<HarNode> text = content->optionalMember("text");
    if (!text) return std::string();
    // Looked at only when there is text, so an unknown encoding without text is no error.
    std::optional<HarNode> encoding = content->optionalMember("encoding");
    if (!encoding) return text->text();
    if (encoding->text() != "base64")
        encoding->fail("unsupported encoding \"" + encoding->text() + "\" (only base64)");
    std::optional<std::string> bytes = decodeBase64(text->text());
    if (!bytes) text->fail("invalid base64");
    return *bytes;
}

HarEntry readEntry(const HarNode &entry) {
    const HarNode request = entry.member("request");
    const HarNode response = entry.member("response");
    HarEntry result;
    result.method = optionalText(request, "method");
    result.url = request.member("url").text();
    Exchange &exchange = result.exchange;
    exchange.requestHeaders = readPairs(request, "headers");
    exchange.requestCookies = readPairs(request, "cookies");
    exchange.requestBody = readRequestBody(request);
    exchange.responseHeaders = readPairs(response, "headers");
    exchange.responseBody = readResponseBody(response);
    // The derived fields come last because they read the URL and the header lists set above.
    exchange.searchPath = queryOf(result.url);
    exchange.requestHeadersBlock = headerBlockOf(exchange.requestHeaders);
    exchange.responseHeadersBlock = headerBlockOf(exchange.responseHeaders);
    return result;
}

json parseJson(const std::string &text, const std::string &sourceName) {
    try {
        return json::parse(text);
    } catch (const json::parse_error &error) {
        // The library's message starts with its own tag, "[json.exception...] ".
        std::string message = error.what();
        const std::size_t tagEnd = message.find("] ");
        if (tagEnd != std::string::npos) message.erase(0, tagEnd + 2);
        throw InputError(sourceName + ": not valid JSON: " + message);
    }
}

}  // namespace

std::vector<HarEntry> parseHar(const std::string &text, const std::string &sourceName) {
    const json document = parseJson(text, sourceName);
    const HarNode root(document, "", sourceName);
    std::vector<HarEntry> entries;
    // The intermediate nodes of this chain are temporaries, but the elements refer to document and
    // sourceName directly and own their paths.
    for (const HarNode &entry : root.member("log").member("entries").elements())
        entries.push_back(readEntry(entry));
    return entries;
}

std::string queryOf(const std::string &url) {
    // The fragment goes first, since a "?" inside it starts no query: "/p?a=1#x?y" gives "a=1" and
    // "/p#x?y" gives an empty string.
    const std::string withoutFragment = url.substr(0, url.find('#'));
    const std::size_t question = withoutFragment.find('?');
    if (question == std::string::npos) return std::string();
    return withoutFragment.substr(question + 1);
}

std::string headerBlockOf(const std::vector<NamedBytes> &headers) {
    std::string block;
    for (const NamedBytes &header : headers) {
        // After one header the block holds at least ": ", so an empty block means the first line.
        // The result has no CR LF at its end.
        if (!block.empty()) block += "\r\n";
        block += header.name + ": " + header.value;
    }
    return block;
}

}  // namespace dfe_convert
