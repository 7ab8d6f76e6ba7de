/*
 * Writes one recorded entry back as JSON, member by member in recorded order, through one general
 * object writer. A hook may write or drop a member; the rest is copied, and then members the
 * recording lacks get defaults. The entry writer nests such hooks for the request, the response,
 * their lists and their bodies. Conversions that succeeded, were cut short or gave no text leave
 * their paths in three lists, which are written last, once request and response have filled them.
 */
#include "har_writer.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base64.h"
#include "report_writer.h"
#include "utf8.h"

namespace dfe_convert {
namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Writes one member an object's writer handles itself; answers false for a
// member to be written as recorded.
using MemberHook = std::function<bool(std::string_view key, const element &value)>;

// Members the object must have, written after the recorded ones when the
// recording has none.
using Defaults = std::vector<std::pair<const char *, std::function<void()>>>;

object objectOf(const element &value) {
    object members;
    if (value.get_object().get(members) != simdjson::SUCCESS) return object();
    return members;
}

void writeObject(JsonOut &json, const element *recorded, const MemberHook &hook,
                 const Defaults &defaults, const std::function<void()> &after = nullptr) {
    // Holds views into the parsed document. A key the hook dropped counts as seen too, so no
    // default brings it back.
    std::set<std::string_view> seen;
    json.beginObject();
    // A null or non-object recording counts as one without members, so the object is made of the
    // defaults and after() alone.
    if (recorded != nullptr && recorded->is_object()) {
        for (const auto field : objectOf(*recorded)) {
            seen.insert(field.key);
            if (hook && hook(field.key, field.value)) continue;
            json.key(field.key);
            writeElement(json, field.value);
        }
    }
    for (const auto &[key, write] : defaults) {
        if (seen.count(key)) continue;
        json.key(key);
        write();
    }
    if (after) after();
    json.endObject();
}

// State for a single entry. The calls run from the entry down to the single pair, and on the way
// replaces() and writeBodyHolder() collect the paths that writeMarks() puts out.
class EntryWriter {
public:
    EntryWriter(JsonOut &json, const ConvertedEntry &c) : json_(json), c_(c) {}

    void write(const element &recorded, const char *conversion);

private:
    bool replaces(const Outcome &outcome, const std::string &path);
    void writePair(const element *recorded, const ListResult &list, std::size_t i);
    void writeList(const element *recorded, const ListResult &list);
    void writeListMember(std::string_view key, const element *recorded, const ListResult &list) {
        json_.key(key);
        writeList(recorded, list);
    }
    void writeRequest(const element &request);
    void writeResponse(const element &response);
    void writeBodyHolder(const element *recorded, const Outcome &outcome, const char *path,
                         bool keepBase64, const Defaults &defaults, const MemberHook &otherMembers);
    void writeMarks(const char *conversion);

    JsonOut &json_;
    const ConvertedEntry &c_;
    // One outcome puts its path into at most one of these three lists.
    std::vector<std::string> converted_;
    std::vector<std::string> truncated_;
    std::vector<std::string> notText_;  // converted into bytes a HAR string cannot hold
};

// Whether a converted value replaces the recorded one; keeps the marks.
bool EntryWriter::replaces(const Outcome &outcome, const std::string &path) {
    if (!outcome.converted) return false;
    // Tested before UTF-8, so a cut value that also ends in a broken sequence is listed as
    // truncated only. The recorded text stays, because part of the converted one is missing.
    if (outcome.truncated) {
        truncated_.push_back(path);
        return false;
    }
    if (!isValidUtf8(outcome.bytes)) {
        notText_.push_back(path);
        return false;
    }
    converted_.push_back(path);
    return true;
}

void EntryWriter::writePair(const element *recorded, const ListResult &list, std::size_t i) {
    // The pointers are made only for the values that converted.
    const auto replacing = [&](const Outcome &outcome, const char *part) {
        return outcome.converted && replaces(outcome, elementPath(list.path, i, part));
    };
    const Outcome name = c_.nameOf(list, i);
    const Outcome value = c_.valueOf(list, i);
    // replaces() adds a mark, so it has to run once per value: the texts are settled here and then
    // shared by the hook and the defaults. They are views into name, value and list, which stay
    // alive until writeObject() returns.
    const std::string_view nameText = replacing(name, "name") ? name.bytes : std::string_view(list.input(i).name);
    const std::string_view valueText = replacing(value, "value") ? value.bytes : std::string_view(list.input(i).value);
    const MemberHook hook = [&](std::string_view key, const element &) {
        if (key == "name") json_.key("name").string(nameText);
        else if (key == "value") json_.key("value").string(valueText);
        else return false;
        return true;
    };
    // A pair without a recording gets both members from these defaults; a recorded pair keeps its
    // other members in place.
    writeObject(json_, recorded, hook,
                {{"name", [&] { json_.string(nameText); }}, {"value", [&] { json_.string(valueText); }}});
}

// A list of the recording, or, with `recorded` null, one split from raw text.
void EntryWriter::writeList(const element *recorded, const ListResult &list) {
    json_.beginArray();
    simdjson::dom::array items;
    if (recorded != nullptr && recorded->get_array().get(items) == simdjson::SUCCESS) {
        // Results are matched to recorded items by position, so i advances for each item,
        // including those past the end of the results, which are copied.
        std::size_t i = 0;
        for (const element item : items) {
            if (i < list.size()) writePair(&item, list, i);
            else writeElement(json_, item);
            ++i;
        }
    } else {
        for (std::size_t i = 0; i < list.size(); ++i) writePair(nullptr, list, i);
    }
    json_.endArray();
}

// postData or content: the text replaced when it converted, as base64 with
// "encoding" when the bytes are not UTF-8 (or were recorded so).
void EntryWriter::writeBodyHolder(const element *recorded, const Outcome &outcome, const char *path,
                                  bool keepBase64, const Defaults &defaults,
                                  const MemberHook &otherMembers) {
    // A cut body keeps its recorded text and encoding. Unlike in a name or value, bytes that are
    // not UTF-8 do replace the text here, since base64 can carry them.
    const bool replaced = outcome.converted && !outcome.truncated;
    if (outcome.truncated) truncated_.push_back(path);
    if (replaced) converted_.push_back(path);
    // The single byte 0xE9 is not valid UTF-8 and becomes "6Q=="; with keepBase64 even ASCII is
    // encoded, so "hello" becomes "aGVsbG8=".
    const bool asBase64 = replaced && (keepBase64 || !isValidUtf8(outcome.bytes));
    const MemberHook hook = [&](std::string_view key, const element &value) {
        // The recorded encoding described the old text. It is dropped here and, if base64 is used,
        // written anew after the other members.
        if (replaced && key == "encoding") return true;
        if (replaced && key == "text") {
            json_.key("text");
            if (asBase64) json_.base64(outcome.bytes);
            else json_.string(outcome.bytes);
            return true;
        }
        return otherMembers && otherMembers(key, value);
    };
    writeObject(json_, recorded, hook, defaults, [&] {
        if (asBase64) json_.key("encoding").string("base64");
    });
}

void EntryWriter::writeRequest(const element &request) {
    const HarEntry &entry = c_.entry;
    const MemberHook hook = [&](std::string_view key, const element &value) {
        if (key == "headers") {
            writeListMember(key, &value, c_.requestHeaders);
        } else if (key == "cookies") {
            writeListMember(key, &value, c_.requestCookies);
        } else if (key == "queryString") {
            // Parameters split from the URL need not line up with the recorded items, so null
            // makes writeList() write them on their own.
            writeListMember(key, entry.queryFromUrl ? nullptr : &value, c_.query);
        } else if (key == "postData") {
            json_.key(key);
            const MemberHook params = [&](std::string_view member, const element &list) {
                if (member != "params" || !entry.hasForm) return false;
                writeListMember(member, entry.formFromText ? nullptr : &list, c_.form);
                return true;
            };
            Defaults defaults = {{"mimeType", [&] { json_.string(""); }}};
            // This default takes effect only when the recording has no params; a recorded one is
            // already counted as seen.
            if (entry.formFromText)
                defaults.push_back({"params", [&] {
                                        writeList(nullptr, c_.form);
                                    }});
            // Base64 is not forced for the request body: it is used only when the converted bytes
            // are not UTF-8.
            writeBodyHolder(&value, c_.requestBody(), kRequestBodyPath, false, defaults, params);
        } else {
            return false;
        }
        return true;
    };
    // postData has no default, so a request without a body stays so. The type in int64_t{-1}, the
    // mark for an unknown size, picks the overload: a bare -1 would be ambiguous between the three
    // number() functions.
    writeObject(json_, &request, hook,
                {{"method", [&] { json_.string("GET"); }},
                 {"url", [&] { json_.string(entry.url); }},
                 {"httpVersion", [&] { json_.string(""); }},
                 {"cookies", [&] { json_.beginArray().endArray(); }},
                 {"headers", [&] { json_.beginArray().endArray(); }},
                 {"queryString", [&] { writeList(nullptr, c_.query); }},
                 {"headersSize", [&] { json_.number(int64_t{-1}); }},
                 {"bodySize", [&] { json_.number(int64_t{-1}); }}});
}

void EntryWriter::writeResponse(const element &response) {
    const HarEntry &entry = c_.entry;
    const bool keepBase64 = entry.originalContentEncoding() == "base64";
    const Defaults contentDefaults = {{"size", [&] { json_.number(int64_t{0}); }},
                                      {"mimeType", [&] { json_.string(""); }}};
    const MemberHook hook = [&](std::string_view key, const element &value) {
        if (key == "headers") {
            writeListMember(key, &value, c_.responseHeaders);
        } else if (key == "content") {
            json_.key(key);
            // A body recorded as base64 returns to base64 on the way back even when it is UTF-8.
            // While decoding, it becomes a plain string if the bytes are UTF-8.
            writeBodyHolder(&value, c_.responseBody(), kResponseBodyPath, keepBase64 && !c_.decoding,
                            contentDefaults, nullptr);
        } else {
            return false;
        }
        return true;
    };
    // Response cookies are not in the hook, so recorded ones are copied without conversion. A
    // missing content gets the same size and mimeType as an incomplete one.
    writeObject(json_, &response, hook,
                {{"status", [&] { json_.number(int64_t{0}); }},
                 {"statusText", [&] { json_.string(""); }},
                 {"httpVersion", [&] { json_.string(""); }},
                 {"cookies", [&] { json_.beginArray().endArray(); }},
                 {"headers", [&] { json_.beginArray().endArray(); }},
                 {"content", [&] { writeObject(json_, nullptr, nullptr, contentDefaults); }},
                 {"redirectURL", [&] { json_.string(""); }},
                 {"headersSize", [&] { json_.number(int64_t{-1}); }},
                 {"bodySize", [&] { json_.number(int64_t{-1}); }}});
}

// Sorted, so that the marks do not depend on the order of the members.
void writePaths(JsonOut &json, std::vector<std::string> paths) {
    // paths is a copy, so the writer's own list keeps its order. Sorting is by bytes: index 10
    // comes before index 2.
    std::sort(paths.begin(), paths.end());
    json.beginArray();
    for (const std::string &path : paths) json.string(path);
    json.endArray();
}

void EntryWriter::writeMarks(const char *conversion) {
    const HarEntry &entry = c_.entry;
    json_.key("_urlencoding").beginObject();
    json_.key("conversion").string(conversion);
    json_.key("result");
    writeResult(json_, c_.result);
    json_.key("parametersResult");
    writeResult(json_, c_.parametersResult);
    json_.key("converted");
    writePaths(json_, converted_);
    json_.key("truncated");
    writePaths(json_, truncated_);
    json_.key("notText");
    writePaths(json_, notText_);
    // What content.encoding was before this host changed it, so that the way
    // back can restore it.
    const std::string recorded = entry.originalContentEncoding();
    json_.key("contentEncoding");
    if (recorded.empty()) json_.null();
    else json_.string(recorded);
    json_.endObject();
}

void EntryWriter::write(const element &recorded, const char *conversion) {
    const MemberHook hook = [&](std::string_view key, const element &value) {
        // Returning true without writing drops the old marks, so an entry that is converted again
        // carries one set only.
        if (key == "_urlencoding") return true;  // written anew at the end
        if (key == "request") json_.key(key), writeRequest(value);
        else if (key == "response") json_.key(key), writeResponse(value);
        else return false;
        return true;
    };
    writeObject(json_, &recorded, hook,
                {{"startedDateTime", [&] { json_.string("1970-01-01T00:00:00.000Z"); }},
                 {"time", [&] { json_.number(int64_t{0}); }},
                 {"cache", [&] { json_.beginObject().endObject(); }},
                 {"timings", [&] {
                      json_.beginObject().key("send").number(int64_t{0}).key("wait").number(int64_t{0});
                      json_.key("receive").number(int64_t{0}).endObject();
                  }}},
                [&] { writeMarks(conversion); });
}

}  // namespace

// Recurses into containers, one call level per level of nesting. Member order and duplicate keys
// are kept.
void writeElement(JsonOut &json, const element &value) {
    switch (value.type()) {
        case simdjson::dom::element_type::OBJECT:
            json.beginObject();
            for (const auto field : objectOf(value)) {
                json.key(field.key);
                writeElement(json, field.value);
            }
            json.endObject();
            return;
        case simdjson::dom::element_type::ARRAY:
            json.beginArray();
            // value_unsafe() skips the error check, which is possible because type() has just
            // named the type.
            for (const element item : simdjson::dom::array(value.get_array().value_unsafe()))
                writeElement(json, item);
            json.endArray();
            return;
        case simdjson::dom::element_type::STRING: json.string(value.get_string().value_unsafe()); return;
        case simdjson::dom::element_type::INT64: json.number(value.get_int64().value_unsafe()); return;
        // Separate from INT64 so that whole numbers above 9223372036854775807 keep their digits
        // rather than pass through a double.
        case simdjson::dom::element_type::UINT64: json.number(value.get_uint64().value_unsafe()); return;
        case simdjson::dom::element_type::DOUBLE: json.number(value.get_double().value_unsafe()); return;
        case simdjson::dom::element_type::BOOL: json.boolean(value.get_bool().value_unsafe()); return;
        case simdjson::dom::element_type::NULL_VALUE: json.null(); return;
    }
}

void writeHarEntry(JsonOut &json, const element &recorded, const ConvertedEntry &converted,
                   const char *conversion) {
    // A new writer for each entry, so the mark lists start empty.
    EntryWriter(json, converted).write(recorded, conversion);
}

}  // namespace dfe_convert
