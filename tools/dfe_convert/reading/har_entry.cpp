/*
 * Turns the parsed JSON of one HAR entry into a HarEntry, and throws an InputError carrying file
 * position and JSON pointer when the entry does not have the expected shape. A Node pairs a JSON
 * value with its path, and the readers below walk the entry through Nodes, filling the HarEntry
 * they share. An entry without usable marks is split afresh from its URL and form body. One that
 * carries marks of an earlier run is compared with what that run recorded, so that unchanged
 * strings get their recording back and edits are linked to the raw text or undone with a warning.
 * Those steps depend on each other's results, so their order in readHarEntry matters.
 */
#include "reading/har_entry.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <tuple>

#include "text/base64.h"
#include "text/charset.h"
#include "text/digest.h"
#include "basics/errors.h"
#include "basics/limits.h"
#include "text/json_out.h"
#include "reading/json_position.h"
#include "reading/parameters.h"
#include "reading/har_paths.h"

namespace dfe_convert {
namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// A value of the entry together with where it stands, for messages: its
// JSON pointer is spelt out only when one is needed, not for every value read.
class Node {
public:
    // The place is held by reference, so the EntryPlace must outlive this Node and the children
    // made from it.
    Node(element value, const EntryPlace &place) : value_(value), place_(place) {}

    // The position is the value's own, found in the entry's text.
    [[noreturn]] void fail(const std::string &problem) const {
        const std::string pointer = this->pointer();
        // offsetOfPointer is given the entry's offset, so the part of the pointer that leads to
        // the entry is cut off. For index 12 the prefix "/log/entries/12" has 15 characters, and
        // "/log/entries/12/request/url" becomes "/request/url".
        const std::size_t entryPointerSize = ("/log/entries/" + std::to_string(place_.index)).size();
        const std::size_t offset =
            offsetOfPointer(place_.text, place_.offset, std::string_view(pointer).substr(entryPointerSize));
        throw InputError(messageAt(*place_.sourceName, place_.text, offset, "at " + pointer + ": " + problem));
    }
    // Tells an absent member (nothing) from one that is null (a Node holding null); callers that
    // treat both alike test is_null() themselves. A value that is not an object fails here, so a
    // null parent is an error and not an empty one.
    std::optional<Node> optionalMember(const char *key) const {
        if (!value_.is_object()) fail("expected an object");
        // The type was tested just above, which is what makes the unchecked value_unsafe() valid.
        const object members = value_.get_object().value_unsafe();
        element found;
        if (members[key].get(found) != simdjson::SUCCESS) return std::nullopt;
        return child(found, {key, 0});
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
        // Only an entry parsed from a repaired copy needs this, and only then is the pointer
        // built. The size limit is tested afterwards, on the text that callers really get.
        if (place_.loneSurrogates != nullptr) text = place_.loneSurrogates->restore(text, pointer());
        if (text.size() > kLargestField) fail(kTooLargeForField);
        return text;
    }
    std::string text() const { return std::string(view()); }
    // An empty array gives an empty list, while null or another type fails; a caller that accepts
    // null has to test for it first.
    std::vector<Node> elements() const {
        if (!value_.is_array()) fail("expected an array");
        const simdjson::dom::array items = value_.get_array().value_unsafe();
        std::vector<Node> nodes;
        nodes.reserve(items.size());
        std::size_t i = 0;
        for (element item : items) nodes.push_back(child(item, {nullptr, i++}));
        return nodes;
    }
    element value() const { return value_; }
    // "/log/entries/N/...".
    std::string pointer() const {
        std::string text = "/log/entries/" + std::to_string(place_.index);
        for (std::size_t i = 0; i < depth_; ++i) {
            text += '/';
            text += steps_[i].key != nullptr ? std::string(steps_[i].key) : std::to_string(steps_[i].index);
        }
        return text;
    }

private:
    // A member's name, or (name null) an element's index.
    struct Step {
        // Kept as a bare pointer and not copied, so the name must outlive the Node; the readers
        // here pass string literals.
        const char *key;
        std::size_t index;
    };
    // Deeper than anything this reader looks at.
    static constexpr std::size_t kMaxDepth = 12;

    // Copies the parent's path and adds one step, so a child does not refer to its parent and may
    // outlive it.
    Node child(element value, Step step) const {
        // Keeps the write to steps_[depth_] inside the array: at depth 12 the last usable slot,
        // 11, is taken. It is a length_error and not an InputError because the readers' own paths
        // set the depth, not the input.
        if (depth_ == kMaxDepth) throw std::length_error("a HAR value nested deeper than its reader looks");
        Node node(value, place_);
        std::copy(steps_.begin(), steps_.begin() + depth_, node.steps_.begin());
        node.steps_[depth_] = step;
        node.depth_ = depth_ + 1;
        return node;
    }

    element value_;
    const EntryPlace &place_;
    // Only the first depth_ steps are set; the rest are uninitialised and must not be read.
    std::array<Step, kMaxDepth> steps_;
    std::size_t depth_ = 0;
};

// Absent and null both give nothing, an empty string gives an empty text, and a value of another
// type fails in text().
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
    // `present` lets the caller tell an absent list from an empty one, since both return no pairs.
    if (present != nullptr) *present = list.has_value();
    if (!list) return pairs;
    for (const Node &item : list->elements()) {
        std::string name = item.member("name").text();
        // With `valueOptional`, a missing or null value becomes an empty string. Otherwise both
        // fail, as a missing or null name does in either case.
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
    // Without a text the encoding is not looked at, so `recordedEncoding` stays as it was.
    std::optional<Node> text = holder.optionalMember("text");
    if (!text || text->value().is_null()) return std::nullopt;
    std::optional<Node> encoding = holder.optionalMember("encoding");
    if (!encoding || encoding->value().is_null()) return text->text();
    // Stored before it is checked, so an encoding this function cannot decode is still known to
    // the caller.
    recordedEncoding = encoding->text();
    // The comparison is exact: "BASE64" counts as unknown. The text then goes to `unread` instead
    // of the body, where valueAt can still find it.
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

// The form's character set, from its mimeType, else from the request's
// Content-Type header.
void readFormCharset(const Node &postData, const std::string &mimeType, HarEntry &entry) {
    std::string charset = charsetOf(mimeType);
    // Needs the request headers to have been read already. The name is compared without regard to
    // case, and when the header is repeated the last one decides, even if it names no charset.
    if (charset.empty())
        for (const NamedBytes &header : entry.exchange.requestHeaders)
            if (strcasecmp(header.name.c_str(), "content-type") == 0) charset = charsetOf(header.value);
    // formCharset stays empty for UTF-8 as for no charset at all, and encodeEditsInCharset takes
    // empty to mean that nothing needs converting.
    if (charset.empty() || isUtf8Name(charset)) return;
    if (CharsetText(charset).known()) {
        entry.formCharset = charset;
        return;
    }
    std::string shown;
    appendJsonString(shown, charset);
    entry.warnings.push_back("at " + postData.pointer() + "/mimeType: unknown charset " + shown +
                             ", form values shown as bytes");
}

// Reads `entry.selective`, so the marks must have been read before. Headers come before the form
// because readFormCharset may look for the Content-Type among them.
void readRequest(const Node &request, HarEntry &entry) {
    Exchange &exchange = entry.exchange;
    entry.method = optionalText(request, "method").value_or("");
    entry.url = request.member("url").text();
    exchange.requestHeaders = readPairs(request, "headers");
    exchange.requestCookies = readPairs(request, "cookies");
    std::vector<NamedBytes> recorded = readPairs(request, "queryString");
    bool urlHasQuery = false;
    const std::string_view query = queryOf(entry.url, &urlHasQuery);
    exchange.searchPath = std::string(query);
    // In an entry this host wrote before, the recorded list holds what a user may have edited, so
    // it is taken in place of a fresh split of the URL.
    entry.queryFromUrl = urlHasQuery && !entry.selective;
    if (entry.queryFromUrl) {
        entry.queryParameters = splitParameters(query);
        entry.recordedQuery = std::move(recorded);
    } else {
        entry.queryParameters = std::move(recorded);
    }

    std::optional<Node> postData = request.optionalMember("postData");
    if (!postData) return;
    std::optional<std::string> text = readEncodedText(*postData, entry, entry.requestBodyEncoding, &entry.unreadRequestText);
    // Noted before the text is moved away. A body that was given but is empty differs from one
    // that is absent, null or in an unknown encoding; only a given one can be split as a form.
    const bool requestBodyGiven = text.has_value();
    if (text) exchange.requestBody = std::move(*text);
    const std::string mimeType = optionalText(*postData, "mimeType").value_or("");
    bool recordedParams = false;
    std::vector<NamedBytes> params = readPairs(*postData, "params", &recordedParams, true);
    // An old recorder wrote "text": "" beside the params of a body that was not empty.
    const bool recordedInstead = exchange.requestBody.empty() && !params.empty();
    // The text wins over the params when it can be split, and the params are then kept beside it
    // in recordedForm. In a selective entry the params are the form, since edits are made there.
    if (requestBodyGiven && !recordedInstead && isFormMimeType(mimeType) && !entry.selective) {
        entry.formParameters = splitParameters(exchange.requestBody);
        entry.hasForm = entry.formFromText = true;
        entry.recordedForm = std::move(params);
    } else if (recordedParams) {
        entry.formParameters = std::move(params);
        entry.hasForm = true;
    }
    // Runs only when there is a form, so another kind of body draws no warning about its charset.
    if (entry.hasForm) readFormCharset(*postData, mimeType, entry);
}

// A status of another type ("200") is read past, as null, with a word.
void readStatus(const Node &response, HarEntry &entry) {
    std::optional<Node> status = response.optionalMember("status");
    if (!status || status->value().is_null()) return;
    int64_t number = 0;
    if (status->value().get_int64().get(number) == simdjson::SUCCESS) entry.status = number;
    else entry.warnings.push_back("at " + status->pointer() + ": expected an integer, read as null");
}

void readResponse(const Node &response, HarEntry &entry) {
    Exchange &exchange = entry.exchange;
    readStatus(response, entry);
    exchange.responseHeaders = readPairs(response, "headers");
    std::optional<Node> content = response.optionalMember("content");
    if (!content) return;
    // A body in an unknown encoding leaves responseBody empty and is kept in unreadResponseText.
    std::optional<std::string> body = readEncodedText(*content, entry, entry.contentEncoding, &entry.unreadResponseText);
    if (body) exchange.responseBody = std::move(*body);
}

// A text of the report's lists: a string, {"base64": ...} or null.
std::optional<std::string> readShownBytes(const Node &holder, const char *key) {
    std::optional<Node> member = holder.optionalMember(key);
    if (!member || member->value().is_null()) return std::nullopt;
    if (member->value().is_string()) return member->text();
    // What is neither a string nor null has to be an object with a "base64" string; anything else
    // fails with its position.
    std::optional<std::string> bytes = decodeBase64(member->member("base64").view());
    if (!bytes) member->fail("invalid base64");
    return bytes;
}

std::vector<DecodedParameter> readDecodedParameters(const std::optional<Node> &list) {
    std::vector<DecodedParameter> parameters;
    // A missing list, or a value that is not an array, reads as no parameters and not as an error.
    if (!list || !list->value().is_array()) return parameters;
    for (const Node &item : list->elements()) {
        DecodedParameter parameter;
        std::optional<std::string> name = readShownBytes(item, "name");
        // A null or absent "name" falls back to "originalName", then to the empty string; the
        // value below does the same with "original".
        parameter.name = name ? std::move(*name) : readShownBytes(item, "originalName").value_or("");
        std::optional<std::string> value = readShownBytes(item, "value");
        parameter.value = value ? std::move(*value) : readShownBytes(item, "original").value_or("");
        std::optional<Node> truncated = item.optionalMember("truncated");
        bool flag = false;
        // True only for a JSON true: a missing flag or one of another type counts as not
        // truncated.
        parameter.valueTruncated = truncated && truncated->value().get_bool().get(flag) == simdjson::SUCCESS && flag;
        std::optional<Node> index = item.optionalMember("recordedIndex");
        // An index that is missing, negative, above INT32_MAX or not an integer leaves the
        // parameter's recordedIndex at its default, so the cast below cannot overflow.
        int64_t number = -1;
        if (index && index->value().get_int64().get(number) == simdjson::SUCCESS && number >= 0 &&
            number <= INT32_MAX)
            parameter.recordedIndex = static_cast<int>(number);
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

// These lists say what the raw text was decoded from, which an edit is told
// from; one changed since is not read, with a warning.
std::vector<DecodedParameter> readDecodedList(const Node &marks, const std::optional<Node> &list, const char *name,
                                              HarEntry &entry) {
    std::vector<DecodedParameter> parameters = readDecodedParameters(list);
    std::optional<Node> digests = marks.optionalMember("digests");
    std::optional<Node> digest = digests && digests->value().is_object() ? digests->optionalMember(name) : std::nullopt;
    // The digest is taken over the parameters as parsed, so reformatting the JSON is no edit. A
    // list without a digest to compare with is accepted as it stands.
    if (!digest || !digest->value().is_string() || digest->view() == digestOf(parameters)) return parameters;
    entry.warnings.push_back("at " + list->pointer() +
                             ": edited, but this list only says what the raw text was decoded from; edit the "
                             "list under \"request\" instead. Edits of that list are not carried into it");
    ++entry.editsNotCarried;
    // With no decoded parameters, linking has nothing of the altered list to go by; the warning
    // and the count above tell the user why edits were not carried.
    return {};
}

void readDecodedLists(const Node &marks, HarEntry &entry) {
    entry.decodedQuery = readDecodedList(marks, marks.optionalMember("queryString"), "queryString", entry);
    std::optional<Node> postData = marks.optionalMember("postData");
    if (postData && postData->value().is_object())
        entry.decodedForm = readDecodedList(marks, postData->optionalMember("params"), "postData.params", entry);
}

// Each recorded element's link to the raw text it was decoded from. An edit
// that cannot reach the raw text is named and undone, so that the written
// list says what the text does.
std::vector<ParameterLink> linkList(const Node &top, HarEntry &entry, const char *path, std::string_view rawText,
                                    const std::vector<NamedBytes> &recorded,
                                    const std::vector<DecodedParameter> &decoded) {
    // An edited form is linked with its charset, a query with none. The string_view makes the path
    // comparison go by content and not by address.
    ListEdits edits = linkEdits(recorded, rawText, decoded, top.pointer() + path, entry.unlinkedLists.count(path) != 0,
                                path == std::string_view(kFormPath) ? entry.formCharset : std::string());
    entry.editsNotCarried += edits.warnings.size();
    for (std::string &warning : edits.warnings) entry.warnings.push_back(std::move(warning));
    for (const auto &[i, parameter] : edits.undone) {
        // Name and value are both written back, even when only one was edited, so the element
        // agrees with the raw text as a whole.
        for (const auto &[part, decodedText] : {std::pair{"name", &parameter->name}, {"value", &parameter->value}}) {
            const std::string pointer = elementPath(path, i, part);
            const auto recordedText = entry.recorded.find(pointer);
            std::string token;
            // The recorded JSON text is preferred because it keeps the original escapes and any
            // bytes JSON tools cannot hold. Without it the decoded text is quoted afresh.
            if (recordedText != entry.recorded.end()) token = recordedText->second.token();
            else appendJsonString(token, *decodedText);
            entry.undone[pointer] = std::move(token);
        }
    }
    // A member of a local variable is not moved from on return by itself; without std::move the
    // links would be copied.
    return std::move(edits.links);
}

// Runs after restoreUnchanged, which may put back the recorded URL and sets the recorded form text
// that formText() prefers. Linking earlier would compare the lists with rewritten text.
void linkRecordedLists(const Node &top, HarEntry &entry) {
    bool hasQuery = false;
    const std::string_view query = queryOf(entry.url, &hasQuery);
    if (hasQuery) entry.queryLinks = linkList(top, entry, kQueryPath, query, entry.queryParameters, entry.decodedQuery);
    // A form with no decoded list stays unlinked, and encodeEditsInCharset uses the same test to
    // treat such a form element by element.
    if (!entry.decodedForm.empty())
        entry.formLinks =
            linkList(top, entry, kFormPath, entry.formText(), entry.formParameters, entry.decodedForm);
}

// What an earlier run of this host wrote into the entry.
void readOwnMarks(const Node &top, HarEntry &entry) {
    std::optional<Node> marks = top.optionalMember("_urlencoding");
    if (!marks || !marks->value().is_object()) return;
    std::optional<Node> converted = marks->optionalMember("converted");
    // Without a "converted" array the marks are ignored as a whole and the entry is read like a
    // fresh recording. An empty array still makes it selective, with no path selected.
    if (!converted || !converted->value().is_array()) return;
    entry.selective = true;
    for (const Node &path : converted->elements()) entry.selected.insert(path.text());
    std::optional<Node> encoding = marks->optionalMember("contentEncoding");
    if (encoding && encoding->value().is_string()) entry.recordedContentEncoding = encoding->text();
    std::optional<Node> postDataEncoding = marks->optionalMember("postDataEncoding");
    // Three cases: a string is the encoding as recorded; another type, such as null, means there
    // was none and is stored as ""; an absent member leaves the optional unset, so
    // originalRequestBodyEncoding() falls back to the encoding the entry has now.
    if (postDataEncoding && postDataEncoding->value().is_string())
        entry.recordedRequestBodyEncoding = postDataEncoding->text();
    else if (postDataEncoding) entry.recordedRequestBodyEncoding = "";
    readDecodedLists(*marks, entry);
    std::optional<Node> cookieHeader = marks->optionalMember("cookieHeader");
    bool holds = false;
    entry.cookiesInHeader = cookieHeader && cookieHeader->value().get_bool().get(holds) == simdjson::SUCCESS && holds;
    // Both marks are lists of paths and are read alike, each into its own set; a mark that is not
    // an array leaves its set empty.
    for (auto [key, lists] : {std::pair{"unlinked", &entry.unlinkedLists}, std::pair{"asSent", &entry.asSentLists}}) {
        std::optional<Node> paths = marks->optionalMember(key);
        if (paths && paths->value().is_array())
            for (const Node &path : paths->elements()) lists->insert(path.text());
    }
    std::optional<Node> recorded = marks->optionalMember("recorded");
    object texts;
    if (!recorded || recorded->value().get_object().get(texts) != simdjson::SUCCESS) return;
    for (auto [pointer, text] : texts) {
        std::string_view json, digest;
        // An item without both strings is skipped and not refused; its value is then treated as
        // one that was never recorded.
        if (text["text"].get_string().get(json) != simdjson::SUCCESS ||
            text["digest"].get_string().get(digest) != simdjson::SUCCESS)
            continue;
        entry.recorded[std::string(pointer)] = {std::string(json), std::string(digest)};
    }
}

// The string at `pointer` of the entry as read, when it is one this host converts or rewrites.
std::string *valueAt(HarEntry &entry, std::string_view pointer) {
    Exchange &exchange = entry.exchange;
    if (pointer == kUrlPath) return &entry.url;
    // A body that was not decoded lies in the unread text, so that is what a recorded digest has
    // to be compared with.
    if (pointer == kRequestBodyPath)
        return entry.unreadRequestText ? &*entry.unreadRequestText : &exchange.requestBody;
    if (pointer == kResponseBodyPath)
        return entry.unreadResponseText ? &*entry.unreadResponseText : &exchange.responseBody;
    const std::pair<const char *, std::vector<NamedBytes> *> lists[] = {
        {kRequestHeadersPath, &exchange.requestHeaders}, {kRequestCookiesPath, &exchange.requestCookies},
        {kResponseHeadersPath, &exchange.responseHeaders}, {kQueryPath, &entry.queryParameters},
        {kFormPath, &entry.formParameters}};
    for (const auto &[path, list] : lists) {
        const std::string_view prefix(path);
        // The slash after the prefix is required, so that a longer member name starting with the
        // same letters does not match. After kQueryPath, "/2/value" leaves "2/value": index 2,
        // part "value".
        if (pointer.substr(0, prefix.size()) != prefix || pointer.size() <= prefix.size() || pointer[prefix.size()] != '/')
            continue;
        const std::string_view rest = pointer.substr(prefix.size() + 1);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos || slash == 0) return nullptr;
        std::size_t index = 0;
        for (const char c : rest.substr(0, slash)) {
            // Testing the index before each further digit keeps a long run of digits from
            // overflowing: it never exceeds the list size when it is multiplied by 10.
            if (c < '0' || c > '9' || index > list->size()) return nullptr;
            index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        if (index >= list->size()) return nullptr;
        const std::string_view part = rest.substr(slash + 1);
        if (part == "name") return &(*list)[index].name;
        if (part == "value") return &(*list)[index].value;
        return nullptr;
    }
    return nullptr;
}

// "/request/queryString" of "/request/queryString/2/value".
std::string listOf(const std::string &pointer) {
    // Cuts the last two steps off. In the example the slashes found are at 22 and 20, and the
    // first 20 characters are the list; "/request/url" gives "".
    const std::size_t part = pointer.rfind('/');
    const std::size_t index = part == 0 || part == std::string::npos ? std::string::npos : pointer.rfind('/', part - 1);
    return index == std::string::npos ? std::string() : pointer.substr(0, index);
}

// A value decoding rewrote that nobody has changed since is its recording
// again: one it rewrote only to keep JSON tools from mangling it is read as
// its recorded bytes, and a form body's recording is what its edited
// parameters are carried into.
void restoreUnchanged(const Node &top, HarEntry &entry) {
    for (const auto &[pointer, recorded] : entry.recorded) {
        std::string *value = valueAt(entry, pointer);
        // The element or body this recording belongs to is gone, so there is nothing to restore.
        if (value == nullptr) continue;
        const bool converted = entry.selected.count(pointer) != 0;
        const bool refused = entry.unlinkedLists.count(listOf(pointer)) != 0;
        // The digest is of the text written in place of the recording, not of the recording
        // itself, so equality means nobody touched the value since.
        const bool edited = digestOf(*value) != recorded.digest;
        // There is no `continue` in this branch: a refused edit goes on to the code below and is
        // handled there like an unchanged value.
        if (edited && refused) {
            entry.warnings.push_back("at " + top.pointer() + pointer +
                                     ": edited, but this list was recorded apart from the raw text (it does not "
                                     "match its parameters), so the edit cannot reach it and is undone; edit the "
                                     "URL or postData.text instead");
            ++entry.editsNotCarried;
        } else if (edited) {
            // A converted value is left out, since this warning is about text that was rewritten
            // only to get through JSON tools.
            if (!converted && value->find("\xEF\xBF\xBD") != std::string::npos)
                entry.warnings.push_back("at " + top.pointer() + pointer +
                                         ": an edited value keeps U+FFFD where the recording had bytes that "
                                         "are not text; it is sent as U+FFFD");
            // An accepted edit keeps its new value and stays out of `unchanged`, which is how the
            // later steps recognise it.
            continue;
        }
        // Filled here for checkCookieEdits and encodeEditsInCharset, which must therefore run
        // later.
        entry.unchanged.insert(pointer);
        // A converted value stays what encoding is given; the reports show
        // what that makes of it.
        if (!converted) *value = recorded.bytes();
        else if (pointer == kRequestBodyPath) entry.recordedFormText = recorded.bytes();
    }
}

// A cookie edited in the list goes out in the Cookie header too, where
// decoding found the header holding the cookies; else an edit it can tell
// is named.
void checkCookieEdits(const Node &top, HarEntry &entry) {
    if (entry.cookiesInHeader || !hasCookieHeader(entry.exchange.requestHeaders)) return;
    for (std::size_t i = 0; i < entry.exchange.requestCookies.size(); ++i) {
        for (const char *part : {"name", "value"}) {
            const std::string pointer = elementPath(kRequestCookiesPath, i, part);
            // An edit can be told only where decoding recorded the string: without a recording
            // there is no digest to compare with, and the cookie is passed over silently.
            if (entry.recorded.count(pointer) == 0 || entry.unchanged.count(pointer) != 0) continue;
            entry.warnings.push_back("at " + top.pointer() + kRequestCookiesPath + "/" + std::to_string(i) +
                                     ": edited, but the Cookie header does not hold the cookies in their order; "
                                     "the edit is not carried into it");
            ++entry.editsNotCarried;
            // One warning and one count for each cookie, even when both its name and its value
            // were edited.
            break;
        }
    }
}

// An edited form value goes out in the character set the form declares.
void encodeEditsInCharset(const Node &top, HarEntry &entry) {
    // Unedited strings are left alone. The edited ones hold UTF-8 from the JSON text and are
    // replaced by their bytes in the form's charset.
    if (entry.formCharset.empty()) return;
    // A form without raw text is converted element by element: each one
    // changed since is its edit.
    const bool listOnly = entry.decodedForm.empty();
    for (std::size_t i = 0; i < entry.formParameters.size(); ++i) {
        const ParameterLink *link = i < entry.formLinks.size() ? &entry.formLinks[i] : nullptr;
        NamedBytes &parameter = entry.formParameters[i];
        for (auto [text, part] : {std::pair{&parameter.name, "name"}, std::pair{&parameter.value, "value"}}) {
            const bool isName = part[0] == 'n';
            const bool edited =
                listOnly ? entry.unchanged.count(elementPath(kFormPath, i, part)) == 0
                         : link != nullptr && (isName ? link->nameEdited : link->valueEdited);
            if (!edited) continue;
            std::optional<std::string> bytes = utf8ToCharset(entry.formCharset, *text);
            if (!bytes) {
                std::string shown;
                appendJsonString(shown, *text);
                // Walks down from the top again only to get a Node that can report the position.
                // Index i fits because a selective entry takes formParameters straight from this
                // array, in order.
                top.member("request").member("postData").member("params").elements()[i].member(part).fail(
                    "the edited " + std::string(part) + " " + shown + " holds a character " + entry.formCharset +
                    ", the form's charset, cannot hold");
            }
            *text = std::move(*bytes);
        }
    }
}

}  // namespace

std::string HarEntry::RecordedText::bytes() const {
    // Falls back to the JSON text between the quotes, escapes and all, when the token cannot be
    // decoded.
    return LoneSurrogates::stringBytes(token()).value_or(json);
}

// `json` must be a view into place.text, as the error offsets are computed from their distance.
// `repaired` must come in empty, or the copy it holds would be parsed in place of this entry. The
// result belongs to `parser` and is invalid after its next parse.
element parseEntry(simdjson::dom::parser &parser, std::string_view json, const EntryPlace &place,
                   std::optional<LoneSurrogates> &repaired) {
    element root;
    // The false tells simdjson not to copy the input for padding, so the buffer must have
    // SIMDJSON_PADDING readable bytes after the entry.
    simdjson::error_code error = parser.parse(json.data(), json.size(), false).get(root);
    // simdjson rejects a lone surrogate escape as a string error, but other bad strings give the
    // same code. When no repaired copy results, the first error stands and is reported below.
    if (error == simdjson::STRING_ERROR) repaired = LoneSurrogates::replaceIn(json);
    std::string_view parsed = json;
    if (repaired) {
        parsed = repaired->text();
        error = parser.parse(parsed.data(), parsed.size(), false).get(root);
    }
    if (error == simdjson::SUCCESS) return root;
    // An entry too large for the parser is the input's problem and is reported at the entry's
    // start, while running out of memory below is not and stays a bad_alloc.
    if (error == simdjson::CAPACITY)
        throw InputError(messageAt(*place.sourceName, place.text, place.offset,
                                   "at /log/entries/" + std::to_string(place.index) + ": " +
                                       kTooLargeForField));
    if (error == simdjson::MEMALLOC) throw std::bad_alloc();
    const std::size_t begin = static_cast<std::size_t>(json.data() - place.text.data());
    throwSyntaxError(place.text, begin, begin + json.size(), *place.sourceName, place.offset,
                     simdjson::error_message(error), repaired ? parsed : std::string_view());
}

bool replacedLoneSurrogates(const HarEntry &entry) {
    // Compared with the end of each warning, so it must stay word for word what LoneSurrogates
    // writes there; a change on one side alone makes the answer false.
    static constexpr std::string_view kReplaced = "a lone surrogate escape, read as U+FFFD";
    if (!entry.heldLoneSurrogates) return false;
    for (const std::string &warning : entry.warnings)
        if (warning.size() >= kReplaced.size() &&
            std::string_view(warning).substr(warning.size() - kReplaced.size()) == kReplaced)
            return true;
    return false;
}

HarEntry readHarEntry(const element &value, const EntryPlace &place, bool followMarks) {
    const Node top(value, place);
    HarEntry entry;
    entry.index = place.index;
    // Comes first because readRequest chooses between splitting the raw text and taking the
    // recorded lists by `selective`, which is set here. Without `followMarks` the entry is read as
    // a fresh recording.
    if (followMarks) readOwnMarks(top, entry);
    entry.startedDateTime = optionalText(top, "startedDateTime");
    readRequest(top.member("request"), entry);
    std::optional<Node> response = top.optionalMember("response");
    if (response) readResponse(*response, entry);
    entry.hasResponse = response.has_value();
    // Restoring comes first, then linking against the restored URL and form text, then encoding,
    // which needs the links to know what was edited.
    if (entry.selective) {
        if (!entry.recorded.empty()) {
            restoreUnchanged(top, entry);
            checkCookieEdits(top, entry);
        }
        linkRecordedLists(top, entry);
        encodeEditsInCharset(top, entry);
    }
    entry.heldLoneSurrogates = place.loneSurrogates != nullptr;
    if (place.loneSurrogates != nullptr)
        for (const std::string &warning : place.loneSurrogates->warnings()) entry.warnings.push_back(warning);
    Exchange &exchange = entry.exchange;
    // Built last, because restoreUnchanged may have put recorded bytes back into the headers;
    // blocks made earlier would hold the rewritten text.
    exchange.requestHeadersBlock = headerBlockOf(exchange.requestHeaders);
    exchange.responseHeadersBlock = headerBlockOf(exchange.responseHeaders);
    return entry;
}

}  // namespace dfe_convert
