#include "writing/html_entry_writer.h"

#include <optional>
#include <string_view>

#include "text/json_out.h"
#include "writing/report_writer.h"
#include "writing/script_text.h"

namespace dfe_convert {
namespace {

// "k": the converted text or null; "K": the recorded text where it differs.
void writeValue(JsonOut &json, const char *key, const char *recordedKey, const Outcome &outcome,
                std::string_view recorded) {
    // An empty text has nothing to convert: it stays "".
    const bool shown = outcome.converted || recorded.empty();
    json.key(key);
    if (shown) json.bytes(outcome.bytes);
    else json.null();
    if (!shown || outcome.bytes != recorded) json.key(recordedKey).bytes(recorded);
    if (outcome.truncated) json.key("t").boolean(true);
}

void writePair(JsonOut &json, const ConvertedEntry &c, const ListResult &list, std::size_t i) {
    const NamedBytes &input = list.input(i);
    json.beginObject();
    writeValue(json, "n", "N", c.nameOf(list, i), input.name);
    writeValue(json, "v", "V", c.valueOf(list, i), input.value);
    if (!c.counts(list, i, "value")) json.key("s").boolean(true);
    json.endObject();
}

void writeList(JsonOut &json, const ConvertedEntry &c, const char *key, const ListResult &list) {
    if (list.size() == 0) return;
    json.key(key).beginArray();
    for (std::size_t i = 0; i < list.size(); ++i) writePair(json, c, list, i);
    json.endArray();
}

// The JSON pointer this host marks a converted field by, or null for the
// fields that are shown but never marked.
const char *markedPath(const BufferField &field) {
    if (field.entityMember == &Entity::requestBody) return kRequestBodyPath;
    if (field.entityMember == &Entity::responseBody) return kResponseBodyPath;
    return nullptr;
}

void writeField(JsonOut &json, const ConvertedEntry &c, const BufferField &field) {
    const std::string &input = c.entry.exchange.*field.exchangeMember;
    const Entity *out = c.output.get();
    const Buffer converted = out != nullptr ? out->*field.entityMember : Buffer{nullptr, 0};
    // A body in an encoding this host does not know went unread.
    const std::optional<std::string> &unread = c.entry.unreadResponseText;
    const bool isUnread = field.entityMember == &Entity::responseBody && unread.has_value();
    if (input.empty() && converted.data == nullptr && !isUnread) return;
    const char *path = markedPath(field);
    json.key(field.name).beginObject();
    writeValue(json, "v", "V", c.bodyOf(converted, holdsEncodedNul(input), path != nullptr ? path : ""),
               isUnread ? std::string_view(*unread) : std::string_view(input));
    // An entry this host wrote converts back only the bodies it lists.
    if (c.entry.selective && (path == nullptr || !c.counts(path))) json.key("s").boolean(true);
    if (isUnread) json.key("u").boolean(true);
    json.endObject();
}

void writeEntry(JsonOut &json, const ConvertedEntry &c) {
    const HarEntry &entry = c.entry;
    json.beginObject().key("index").number(static_cast<uint64_t>(entry.index));
    json.key("started").bytesOrNull(entry.startedDateTime);
    json.key("method").bytes(entry.method);
    json.key("url").bytes(entry.url);
    json.key("status").numberOrNull(entry.status);
    json.key("result");
    writeResult(json, c.result);
    json.key("parameters");
    writeResult(json, c.parametersResult);
    json.key("lists").beginObject();
    writeList(json, c, "requestHeaders", c.requestHeaders);
    writeList(json, c, "requestCookies", c.requestCookies);
    writeList(json, c, "responseHeaders", c.responseHeaders);
    writeList(json, c, "query", c.query);
    writeList(json, c, "form", c.form);
    json.endObject().key("fields").beginObject();
    for (const BufferField &field : kBufferFields) writeField(json, c, field);
    json.endObject().endObject();
}

}  // namespace

void writeHtmlEntry(std::string &out, const ConvertedEntry &converted) {
    const std::size_t start = out.size();
    JsonOut json(out, 0);
    writeEntry(json, converted);
    makeScriptSafe(out, start);
}

}  // namespace dfe_convert
