/*
 * Writes one converted entry as a JSON object, in a fixed order of keys. `writeReportEntry` drives
 * it: first the entry's own data and the call results, then the parts of the Entity through
 * `writeBuffer` and `writeList`, and last the query and form parameters through `writePairs`. All
 * of them append to the caller's `JsonOut`, so the order of calls is the order of the output.
 * Where a conversion gave nothing or was cut short, the recorded text is put beside the result
 * under a key of its own.
 */
#include "writing/report_writer.h"

#include <string>
#include <vector>

#include "contract/entity_fields.h"
#include "basics/result_names.h"
#include "text/charset.h"

namespace dfe_convert {
namespace {

void writeNames(JsonOut &json, const std::vector<std::string> &names) {
    json.beginArray();
    for (const std::string &name : names) json.string(name);
    json.endArray();
}

// Beside a converted value, the text it is in the character set the form
// declared, where that is not the bytes themselves (ASCII is the same text
// in both).
void writeCharsetText(JsonOut &json, const char *key, const Outcome &outcome, CharsetText *charset) {
    if (charset == nullptr || !outcome.converted) return;
    // A decoding that fails gives no text, and the key is then left out. An "é" held as the single
    // byte E9 differs from its two UTF-8 bytes, so its text is written.
    const std::optional<std::string> text = charset->toUtf8(outcome.bytes);
    if (text && *text != outcome.bytes) json.key(key).string(*text);
}

}  // namespace

void writePairs(JsonOut &json, const ConvertedEntry &c, const ListResult &list,
                const std::vector<int> *recordedIndex, CharsetText *charset) {
    json.beginArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const NamedBytes &input = list.input(i);
        const Outcome name = c.nameOf(list, i);
        const Outcome value = c.valueOf(list, i);
        // An empty name or value has nothing to convert: it stays "".
        const bool nameShown = name.converted || input.name.empty();
        const bool valueShown = value.converted || input.value.empty();
        json.beginObject().key("name");
        if (nameShown) json.bytes(name.bytes);
        else json.null();
        // Without this the name would be lost, as "name" is null here.
        if (!nameShown) json.key("originalName").bytes(input.name);
        writeCharsetText(json, "nameText", name, charset);
        json.key("value");
        if (valueShown) json.bytes(value.bytes);
        else json.null();
        writeCharsetText(json, "valueText", value, charset);
        // A truncated value is shown, but its recorded text goes along because the shown one is
        // incomplete.
        if (!valueShown || value.truncated) json.key("original").bytes(input.value);
        if (value.truncated) json.key("truncated").boolean(true);
        // This is the outcome's own flag, not `valueShown`: a value shown as "" may still be
        // reported as not converted.
        json.key("valueConverted").boolean(value.converted);
        // The key is left out for an element with no recorded partner, and for one beyond the end
        // of the index list.
        if (recordedIndex != nullptr && i < recordedIndex->size() && (*recordedIndex)[i] >= 0)
            json.key("recordedIndex").number(static_cast<int64_t>((*recordedIndex)[i]));
        json.endObject();
    }
    json.endArray();
}

namespace {

// A list of the first call: null when the plug-in gave none (an empty input list).
void writeList(JsonOut &json, const ConvertedEntry &c, const char *key, const ListResult &list) {
    json.key(key);
    if (list.size() == 0) json.null();
    else writePairs(json, c, list);
}

void writeBuffer(JsonOut &json, const ConvertedEntry &c, const BufferField &field) {
    // The field's two member pointers pick the recorded text from the exchange and its converted
    // counterpart from the Entity, so one function serves each buffer.
    const std::string &input = c.entry.exchange.*field.exchangeMember;
    const Entity *out = c.output.get();
    // Stands in when there is no output Entity, so the field is written as not converted. It is a
    // named local because `converted` refers to it until the end.
    const Buffer empty{nullptr, 0};
    const Buffer &converted = out != nullptr ? out->*field.entityMember : empty;
    const Outcome outcome = c.bodyOf(converted, holdsEncodedNul(input), "");
    json.key(field.name);
    // The pointer decides, not the length: an empty buffer with a non-null pointer is written as a
    // text, not as null.
    if (converted.data != nullptr) json.bytes(viewOf(converted));
    else json.null();
    const std::string name = field.name;
    // A body in an encoding this host does not know went unread.
    const bool unread = field.entityMember == &Entity::responseBody && c.entry.unreadResponseText;
    // The unread text takes precedence over `input`. An empty input that gave no output gets no
    // "Original" key, as there is nothing to show.
    if (unread && converted.data == nullptr) json.key(name + "Original").bytes(*c.entry.unreadResponseText);
    else if ((converted.data == nullptr && !input.empty()) || outcome.truncated)
        json.key(name + "Original").bytes(input);
    if (outcome.truncated) json.key(name + "Truncated").boolean(true);
}

}  // namespace

void writeResult(JsonOut &json, int32_t result) {
    json.beginObject().key("code").number(static_cast<int64_t>(result));
    json.key("kinds");
    writeNames(json, kindNames(result, true));
    json.key("faults");
    writeNames(json, faultNames(result, true));
    json.endObject();
}

void writeResult(JsonOut &json, const std::optional<int32_t> &result) {
    if (result) writeResult(json, *result);
    else json.null();
}

void writeReportEntry(JsonOut &json, const ConvertedEntry &c, const char *conversion, const std::string *file) {
    const HarEntry &entry = c.entry;
    json.beginObject();
    if (conversion != nullptr) json.key("conversion").string(conversion);
    if (file != nullptr) json.key("file").bytes(*file);
    json.key("index").number(static_cast<uint64_t>(entry.index));
    json.key("startedDateTime").bytesOrNull(entry.startedDateTime);
    json.key("method").bytes(entry.method);
    json.key("url").bytes(entry.url);
    json.key("status").numberOrNull(entry.status);
    json.key("result");
    writeResult(json, c.result);
    // The names once more, this time without the `true` that `writeResult` passes to drop their
    // blanks.
    json.key("resultNames").beginObject().key("kinds");
    writeNames(json, kindNames(c.result));
    json.key("faults");
    writeNames(json, faultNames(c.result));
    json.endObject();
    json.key("parametersResult");
    writeResult(json, c.parametersResult);
    // The parts of the Entity in its order; the spare list is never filled.
    const BufferField *buffer = kBufferFields;  // in Entity order too
    for (const dfe::EntityField &f : dfe::kEntityFields) {
        // `buffer` moves on only at a buffer field, so `kBufferFields` needs a row for each of
        // them in the same order; a missing or swapped row would put bodies under the wrong keys.
        // A list that matches none of the branches gets no key.
        if (f.buffer != nullptr)
            writeBuffer(json, c, *buffer++);
        else if (f.list == &Entity::requestHeaders)
            writeList(json, c, f.name, c.requestHeaders);
        else if (f.list == &Entity::requestCookies)
            writeList(json, c, f.name, c.requestCookies);
        else if (f.list == &Entity::responseHeaders)
            writeList(json, c, f.name, c.responseHeaders);
    }
    json.key("queryString");
    // Called directly rather than through `writeList`, so an empty query is written as [] and not
    // as null.
    writePairs(json, c, c.query);
    json.key("postData");
    // A form without parameters still gives an object with empty "params"; null means that the
    // entry has no form.
    if (entry.hasForm) {
        json.beginObject();
        std::optional<CharsetText> charset;
        if (!entry.formCharset.empty()) {
            json.key("charset").bytes(entry.formCharset);
            charset.emplace(entry.formCharset);
        }
        json.key("params");
        // No recorded indexes are passed. The charset pointer stays valid for the call because
        // `charset` lives to the end of this block.
        writePairs(json, c, c.form, nullptr, charset ? &*charset : nullptr);
        json.endObject();
    } else {
        json.null();
    }
    json.endObject();
}

}  // namespace dfe_convert
