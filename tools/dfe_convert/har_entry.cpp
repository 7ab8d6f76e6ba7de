/*
 * Parses the JSON text of one HAR entry and reads it into a HarEntry: the exchange to convert, the
 * parameter lists and the marks of an earlier run. parseEntry comes first, and its element must
 * stay valid while readHarEntry walks it through Node, which carries the JSON pointer so that a
 * failure can name the place. The marks are read before the request, since they decide where
 * parameters are taken from. Wrong types and missing required members throw InputError, while an
 * unknown text encoding just adds a warning.
 */
#include "har_entry.h"

#include "base64.h"
#include "errors.h"
#include "input_bytes.h"
#include "json_out.h"
#include "json_position.h"
#include "parameters.h"

namespace dfe_convert {
namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// A value of the entry together with its JSON pointer, for messages.
class Node {
public:
    Node(element value, std::string pointer, const EntryPlace &place)
        : value_(value), pointer_(std::move(pointer)), place_(place) {}

    [[noreturn]] void fail(const std::string &problem) const {
        throw InputError(messageAt(*place_.sourceName, place_.text, place_.offset,
                                   "at " + pointer_ + ": " + problem));
    }
    // A missing key gives nullopt, but a member that is null gives a Node, so callers test
    // is_null() where null means absent. A value that is no object fails rather than looking like
    // an absent member.
    std::optional<Node> optionalMember(const char *key) const {
        if (!value_.is_object()) fail("expected an object");
        const object members = value_.get_object().value_unsafe();
        element found;
        if (members[key].get(found) != simdjson::SUCCESS) return std::nullopt;
        return Node(found, pointer_ + "/" + key, place_);
    }
    Node member(const char *key) const {
        std::optional<Node> found = optionalMember(key);
        if (!found) fail(std::string("missing \"") + key + "\"");
        return *found;
    }
    // Valid while the parsed entry is.
    std::string_view view() const {
        std::string_view text;
        if (value_.get_string().get(text) != simdjson::SUCCESS) fail("expected a string");
        if (text.size() > kLargestField) fail(kTooLargeForField);
        return text;
    }
    std::string text() const { return std::string(view()); }
    std::vector<Node> elements() const {
        if (!value_.is_array()) fail("expected an array");
        std::vector<Node> nodes;
        std::size_t i = 0;
        const simdjson::dom::array items = value_.get_array().value_unsafe();
        // Pointers count from 0: the second item under /log/entries/3/request/headers is
        // /log/entries/3/request/headers/1.
        for (element item : items)
            nodes.emplace_back(item, pointer_ + "/" + std::to_string(i++), place_);
        return nodes;
    }
    element value() const { return value_; }
    const std::string &pointer() const { return pointer_; }

private:
    element value_;
    std::string pointer_;
    // A reference, so the EntryPlace must outlive its Nodes.
    const EntryPlace &place_;
};

// Missing and null are the same here; a value of another type than string still fails.
std::optional<std::string> optionalText(const Node &object, const char *key) {
    std::optional<Node> member = object.optionalMember(key);
    if (!member || member->value().is_null()) return std::nullopt;
    return member->text();
}

// Header, cookie and parameter lists: arrays of {"name", "value"} objects.
// Form parameters may leave the value out.
std::vector<NamedBytes> readPairs(const Node &message, const char *key, bool *present = nullptr,
                                  bool valueOptional = false) {
    std::vector<NamedBytes> pairs;
    std::optional<Node> list = message.optionalMember(key);
    // Lets the caller tell a missing list from an empty one, as both return no pairs.
    if (present != nullptr) *present = list.has_value();
    if (!list) return pairs;
    for (const Node &item : list->elements()) {
        std::string name = item.member("name").text();
        std::optional<std::string> value =
            valueOptional ? optionalText(item, "value") : item.member("value").text();
        pairs.push_back({std::move(name), value ? std::move(*value) : std::string()});
    }
    return pairs;
}

// The bytes of a text that may be recorded as base64; nothing, with a
// warning, for an encoding this host does not know.
std::optional<std::string> readEncodedText(const Node &holder, HarEntry &entry,
                                           std::string &recordedEncoding,
                                           std::optional<std::string> *unread = nullptr) {
    std::optional<Node> text = holder.optionalMember("text");
    if (!text || text->value().is_null()) return std::nullopt;
    std::optional<Node> encoding = holder.optionalMember("encoding");
    if (!encoding || encoding->value().is_null()) return text->text();
    // Set for base64 as well, so the caller learns the recorded encoding even when the bytes were
    // decoded.
    recordedEncoding = encoding->text();
    // The name must match exactly: "BASE64" takes the unknown path, which keeps the text as
    // recorded in unread if the caller asks for it.
    if (recordedEncoding != "base64") {
        std::string shown;
        appendJsonString(shown, recordedEncoding);
        entry.warnings.push_back("at " + encoding->pointer() + ": unknown encoding " + shown +
                                 ", body left unconverted");
        if (unread != nullptr) *unread = text->text();
        return std::nullopt;
    }
    std::optional<std::string> bytes = decodeBase64(text->view());
    if (!bytes) text->fail("invalid base64");
    return bytes;
}

void readRequest(const Node &request, HarEntry &entry) {
    Exchange &exchange = entry.exchange;
    entry.method = optionalText(request, "method").value_or("");
    entry.url = request.member("url").text();
    exchange.requestHeaders = readPairs(request, "headers");
    exchange.requestCookies = readPairs(request, "cookies");
    // Read even when the URL's query is used in its place, so a malformed queryString still fails.
    std::vector<NamedBytes> recorded = readPairs(request, "queryString");
    bool urlHasQuery = false;
    const std::string_view query = queryOf(entry.url, &urlHasQuery);
    exchange.searchPath = std::string(query);
    // A query in the URL wins over the recorded list, unless the entry is selective; then the
    // recorded list is used.
    entry.queryFromUrl = urlHasQuery && !entry.selective;
    entry.queryParameters = entry.queryFromUrl ? splitParameters(query) : std::move(recorded);

    std::optional<Node> postData = request.optionalMember("postData");
    if (!postData) return;
    std::string ignoredEncoding;
    std::optional<std::string> text = readEncodedText(*postData, entry, ignoredEncoding);
    const bool requestBodyGiven = text.has_value();
    if (text) exchange.requestBody = std::move(*text);
    const std::string mimeType = optionalText(*postData, "mimeType").value_or("");
    bool recordedParams = false;
    std::vector<NamedBytes> params = readPairs(*postData, "params", &recordedParams, true);
    // The text of a form body is split into parameters if it was readable and the entry is not
    // selective. Otherwise a recorded params list is used, even an empty one. The split reads
    // exchange.requestBody because text has been moved from.
    if (requestBodyGiven && isFormMimeType(mimeType) && !entry.selective) {
        entry.formParameters = splitParameters(exchange.requestBody);
        entry.hasForm = entry.formFromText = true;
    } else if (recordedParams) {
        entry.formParameters = std::move(params);
        entry.hasForm = true;
    }
}

void readResponse(const Node &response, HarEntry &entry) {
    Exchange &exchange = entry.exchange;
    std::optional<Node> status = response.optionalMember("status");
    int64_t number = 0;
    // A status that is missing or no integer leaves entry.status as it was instead of failing.
    if (status && status->value().get_int64().get(number) == simdjson::SUCCESS) entry.status = number;
    exchange.responseHeaders = readPairs(response, "headers");
    std::optional<Node> content = response.optionalMember("content");
    if (!content) return;
    std::optional<std::string> body = readEncodedText(*content, entry, entry.contentEncoding, &entry.unreadResponseText);
    if (body) exchange.responseBody = std::move(*body);
}

// What an earlier run of this host wrote into the entry.
void readOwnMarks(const Node &top, HarEntry &entry) {
    std::optional<Node> marks = top.optionalMember("_urlencoding");
    // Marks of another shape are ignored, as if absent. An empty converted array still makes the
    // entry selective, with nothing selected.
    if (!marks || !marks->value().is_object()) return;
    std::optional<Node> converted = marks->optionalMember("converted");
    if (!converted || !converted->value().is_array()) return;
    entry.selective = true;
    for (const Node &path : converted->elements()) entry.selected.insert(path.text());
    std::optional<Node> encoding = marks->optionalMember("contentEncoding");
    if (encoding && encoding->value().is_string()) entry.recordedContentEncoding = encoding->text();
}

}  // namespace

element parseEntry(simdjson::dom::parser &parser, std::string_view json, const EntryPlace &place) {
    element root;
    // The false stops simdjson from copying the text, so SIMDJSON_PADDING bytes past its end must
    // be readable.
    const simdjson::error_code error = parser.parse(json.data(), json.size(), false).get(root);
    if (error == simdjson::SUCCESS) return root;
    if (error == simdjson::CAPACITY)
        throw InputError(messageAt(*place.sourceName, place.text, place.offset,
                                   "at /log/entries/" + std::to_string(place.index) + ": " +
                                       kTooLargeForField));
    // runEntryJob turns this into an "out of memory" error with the entry's position.
    if (error == simdjson::MEMALLOC) throw std::bad_alloc();
    // json must be a slice of place.text, as its offset comes from the two pointers: text at
    // address 1000 and json at 1500 give 500.
    const std::size_t begin = static_cast<std::size_t>(json.data() - place.text.data());
    throwSyntaxError(place.text, begin, begin + json.size(), *place.sourceName, place.offset,
                     simdjson::error_message(error));
}

HarEntry readHarEntry(const element &value, const EntryPlace &place, bool followMarks) {
    const Node top(value, "/log/entries/" + std::to_string(place.index), place);
    HarEntry entry;
    entry.index = place.index;
    if (followMarks) readOwnMarks(top, entry);
    entry.startedDateTime = optionalText(top, "startedDateTime");
    readRequest(top.member("request"), entry);
    readResponse(top.member("response"), entry);
    Exchange &exchange = entry.exchange;
    // The blocks are built from the header lists, so both messages must have been read by now.
    exchange.requestHeadersBlock = headerBlockOf(exchange.requestHeaders);
    exchange.responseHeadersBlock = headerBlockOf(exchange.responseHeaders);
    return entry;
}

}  // namespace dfe_convert
