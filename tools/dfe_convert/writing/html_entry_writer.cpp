#include "writing/html_entry_writer.h"

#include <simdjson.h>

#include <memory>
#include <optional>
#include <string_view>

#include "text/json_out.h"
#include "writing/report_writer.h"
#include "urlencoding_dfe.h"

namespace dfe_convert {
namespace {

namespace od = simdjson::ondemand;

// What the row says of the values: counted while the detail is written.
struct Tally {
    std::size_t changed = 0;  // converted, and the text is not what was recorded
    std::size_t kept = 0;     // left as recorded
    bool nameFailed = false;
    bool cut = false;
    bool notText = false;
};

bool isText(std::string_view bytes);

// "k": the converted text or null; "K": the recorded text where it differs.
void writeValue(JsonOut &json, const char *key, const char *recordedKey, const Outcome &outcome,
                std::string_view recorded, Tally &tally, bool isName) {
    // An empty text has nothing to convert: it stays "".
    const bool shown = outcome.converted || recorded.empty();
    json.key(key);
    if (shown) json.bytes(outcome.bytes);
    else json.null();
    if (!shown || outcome.bytes != recorded) json.key(recordedKey).bytes(recorded);
    if (outcome.truncated) {
        json.key("t").boolean(true);
        tally.cut = true;
    }
    if (!shown && isName) tally.nameFailed = true;
    if (!isName) {
        if (!shown) ++tally.kept;
        else if (outcome.bytes != recorded) ++tally.changed;
    }
    if (!isText(recorded) || (shown && !isText(outcome.bytes))) tally.notText = true;
}

void writePair(JsonOut &json, const ConvertedEntry &c, const ListResult &list, std::size_t i, Tally &tally) {
    const NamedBytes &input = list.input(i);
    // A pair this run leaves alone has a name that did not fail: it was not converted.
    const bool counted = c.counts(list, i, "value");
    Tally own;
    json.beginObject();
    writeValue(json, "n", "N", c.nameOf(list, i), input.name, own, true);
    writeValue(json, "v", "V", c.valueOf(list, i), input.value, own, false);
    if (!counted) json.key("s").boolean(true);
    json.endObject();
    tally.changed += own.changed;
    tally.kept += own.kept;
    tally.nameFailed = tally.nameFailed || (counted && own.nameFailed);
    tally.cut = tally.cut || own.cut;
    tally.notText = tally.notText || own.notText;
}

void writeList(JsonOut &json, const ConvertedEntry &c, const char *key, const ListResult &list, Tally &tally) {
    if (list.size() == 0) return;
    json.key(key).beginArray();
    for (std::size_t i = 0; i < list.size(); ++i) writePair(json, c, list, i, tally);
    json.endArray();
}

// The JSON pointer this host marks a converted field by, or null for the
// fields that are shown but never marked.
const char *markedPath(const BufferField &field) {
    // Fields are told apart by the Entity member they point to, not by their name in the output.
    if (field.entityMember == &Entity::requestBody) return kRequestBodyPath;
    if (field.entityMember == &Entity::responseBody) return kResponseBodyPath;
    return nullptr;
}

void writeField(JsonOut &json, const ConvertedEntry &c, const BufferField &field, Tally &tally) {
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
               isUnread ? std::string_view(*unread) : std::string_view(input), tally, false);
    // An entry this host wrote converts back only the bodies it lists.
    if (c.entry.selective && (path == nullptr || !c.counts(path))) json.key("s").boolean(true);
    if (isUnread) json.key("u").boolean(true);
    json.endObject();
}

void writeDetail(JsonOut &json, const ConvertedEntry &c, Tally &tally) {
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
    writeList(json, c, "requestHeaders", c.requestHeaders, tally);
    writeList(json, c, "requestCookies", c.requestCookies, tally);
    writeList(json, c, "responseHeaders", c.responseHeaders, tally);
    writeList(json, c, "query", c.query, tally);
    writeList(json, c, "form", c.form, tally);
    json.endObject().key("fields").beginObject();
    for (const BufferField &field : kBufferFields) writeField(json, c, field, tally);
    json.endObject().endObject();
}

bool isText(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

// What the row shows of the recording beside the conversion: the list's
// columns of a network panel.
struct Recorded {
    std::optional<double> time;
    std::optional<int64_t> size;
    std::optional<std::string> mimeType;
};

od::parser &threadParser() {
    // A parser grows to the largest entry it read; one that grew past this
    // is not kept for the next.
    constexpr std::size_t kKeptCapacity = 16 << 20;
    thread_local std::unique_ptr<od::parser> parser;
    if (!parser || parser->capacity() > kKeptCapacity) parser = std::make_unique<od::parser>();
    return *parser;
}

// Whatever of them the entry holds, as numbers and text; a member of another
// type, or text the parser refuses, is left out.
Recorded recordedOf(std::string_view json, std::size_t readable) {
    Recorded recorded;
    od::document document;
    if (threadParser().iterate(json.data(), json.size(), readable).get(document)) return recorded;
    double time = 0;
    if (!document.find_field_unordered("time").get_double().get(time) && time >= 0) recorded.time = time;
    od::object response;
    if (document.find_field_unordered("response").get_object().get(response)) return recorded;
    od::object content;
    if (!response.find_field_unordered("content").get_object().get(content)) {
        int64_t size = 0;
        if (!content.find_field_unordered("size").get_int64().get(size) && size >= 0) recorded.size = size;
        std::string_view type;
        if (!content.find_field_unordered("mimeType").get_string().get(type)) recorded.mimeType = std::string(type);
    }
    int64_t bodySize = 0;
    if (!recorded.size && !response.find_field_unordered("bodySize").get_int64().get(bodySize) && bodySize >= 0)
        recorded.size = bodySize;
    return recorded;
}

void writeProblems(JsonOut &json, int32_t faults, const Tally &tally, bool loneSurrogates) {
    struct Problem {
        bool found;
        const char *word;
    };
    const Problem problems[] = {
        {tally.nameFailed || (faults & DFE_FAULT_CONVERSION_FAILED) != 0, "name"},
        {(faults & DFE_FAULT_INTERNAL_ERROR) != 0, "internal"},
        {(faults & DFE_FAULT_WRONG_USAGE) != 0, "usage"},
        {(faults & DFE_FAULT_ENGINE_FAILED) != 0, "engine"},
        {(faults & DFE_FAULT_INSUFFICIENT_MEMORY) != 0, "memory"},
        {(faults & (DFE_FAULT_FORMAT_NOT_RECOGNIZED | DFE_FAULT_INCORRECT_CONTEXT |
                    DFE_FAULT_UNDEFINED_INPUT_FORMAT)) != 0,
         "other"},
        {tally.cut, "cut"},
        {loneSurrogates, "surrogate"},
    };
    bool any = false;
    for (const Problem &problem : problems) {
        if (!problem.found) continue;
        if (!any) json.key("p").beginArray();
        any = true;
        json.string(problem.word);
    }
    if (any) json.endArray();
}

void writeRow(JsonOut &json, const ConvertedEntry &c, const Tally &tally, const Recorded &recorded) {
    const HarEntry &entry = c.entry;
    json.beginObject().key("i").number(static_cast<uint64_t>(entry.index));
    json.key("m").bytes(entry.method).key("u").bytes(entry.url).key("s").numberOrNull(entry.status);
    if (recorded.size) json.key("z").number(*recorded.size);
    if (recorded.time) json.key("d").number(*recorded.time);
    if (recorded.mimeType) json.key("t").bytes(*recorded.mimeType);
    // The query again, for the list's URL as converted; its tally is the detail's.
    if (c.query.size() != 0 && entry.url.find('?') != std::string::npos) {
        Tally again;
        writeList(json, c, "q", c.query, again);
    }
    json.key("c").number(static_cast<uint64_t>(tally.changed)).key("k").number(static_cast<uint64_t>(tally.kept));
    const int32_t faults = (c.result | c.parametersResult.value_or(0)) & DFE_FAULT_MASK;
    writeProblems(json, faults, tally, replacedLoneSurrogates(entry));
    if (tally.notText) json.key("x").boolean(true);
    json.endObject();
}

}  // namespace

void writeHtmlEntry(std::string &out, const ConvertedEntry &converted, std::string_view recorded,
                    std::size_t readable) {
    std::string detail;
    Tally tally;
    JsonOut detailJson(detail, 0);
    writeDetail(detailJson, converted, tally);
    JsonOut rowJson(out, 0);
    writeRow(rowJson, converted, tally, recordedOf(recorded, readable));
    out += '\n';
    out += detail;
}

}  // namespace dfe_convert
