#include "writing/har_writer.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "basics/errors.h"
#include "reading/parameters.h"
#include "text/base64.h"
#include "text/charset.h"
#include "text/digest.h"
#include "reading/lone_surrogates.h"
#include "text/utf8.h"
#include "text/json_out.h"
#include "writing/json_splice.h"
#include "writing/recorded_lists.h"
#include "writing/report_writer.h"

namespace dfe_convert {
namespace {

namespace od = simdjson::ondemand;

// A parser that grew for one huge entry is not kept at that size.
constexpr std::size_t kKeptParserCapacity = 16u << 20;

od::parser &threadParser() {
    thread_local std::unique_ptr<od::parser> parser;
    if (!parser || parser->capacity() > kKeptParserCapacity) parser = std::make_unique<od::parser>();
    return *parser;
}

void check(simdjson::error_code error) {
    if (error != simdjson::SUCCESS)
        throw InputError(std::string("not valid JSON: ") + simdjson::error_message(error));
}

// Where a value or member stands in the entry's text.
struct Span {
    std::size_t begin = 0, end = 0;
};

// JSON pointers kept in one buffer, written sorted so that the marks do not
// depend on the order of the members.
class PathList {
public:
    void add(std::string_view list, std::size_t i, std::string_view part) {
        const std::size_t begin = text_.size();
        text_ += list;
        text_ += '/';
        text_ += std::to_string(i);
        text_ += '/';
        text_ += part;
        spans_.emplace_back(begin, text_.size() - begin);
    }
    void add(std::string_view path) {
        spans_.emplace_back(text_.size(), path.size());
        text_ += path;
    }
    void write(JsonOut &json) const {
        std::vector<std::string_view> paths;
        paths.reserve(spans_.size());
        for (const auto &[begin, size] : spans_) paths.emplace_back(text_.data() + begin, size);
        std::sort(paths.begin(), paths.end());
        json.beginArray();
        for (std::string_view path : paths) json.string(path);
        json.endArray();
    }

private:
    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

// A member name as a step of a JSON pointer: '~' as "~0", '/' as "~1".
std::string pointerToken(std::string_view key) {
    std::string token;
    for (const char c : key) {
        if (c == '~') token += "~0";
        else if (c == '/') token += "~1";
        else token += c;
    }
    return token;
}

// Whether a pointer names a string the reader takes into the exchange.
bool isReadPath(std::string_view pointer) {
    for (const char *path : {kUrlPath, kRequestBodyPath, kResponseBodyPath})
        if (pointer == path) return true;
    for (const char *list : {kRequestHeadersPath, kRequestCookiesPath, kResponseHeadersPath, kQueryPath, kFormPath}) {
        const std::string_view prefix(list);
        if (pointer.size() > prefix.size() && pointer.substr(0, prefix.size()) == prefix && pointer[prefix.size()] == '/')
            return true;
    }
    return false;
}

// The recorded JSON text of each string decoding rewrote, with the digest
// of what it wrote: written sorted by pointer, as the paths are. The
// pointers share one buffer and the texts stay in the entry's input.
class RecordedTexts {
public:
    void add(std::string_view pointer, std::string_view json, std::string_view written) {
        texts_.push_back({pointers_.size(), pointer.size(), json, Digest().add(written).value()});
        pointers_ += pointer;
    }
    bool empty() const { return texts_.empty(); }
    bool has(std::string_view pointer) const {
        return std::any_of(texts_.begin(), texts_.end(), [&](const Text &text) { return pointerOf(text) == pointer; });
    }
    void write(JsonOut &json) {
        std::sort(texts_.begin(), texts_.end(),
                  [&](const Text &a, const Text &b) { return pointerOf(a) < pointerOf(b); });
        json.beginObject();
        for (const Text &text : texts_) {
            json.key(pointerOf(text)).beginObject().key("text").string(text.json);
            json.key("digest").string(Digest::hex(text.digest)).endObject();
        }
        json.endObject();
    }

private:
    struct Text {
        std::size_t begin, size;
        std::string_view json;
        uint64_t digest;
    };
    std::string_view pointerOf(const Text &text) const { return std::string_view(pointers_).substr(text.begin, text.size); }
    std::string pointers_;
    std::vector<Text> texts_;
};

// What a recorded list's element i takes from the conversion: the element
// of `converted` it stands for, or, for its name or value, its text as sent.
struct ListSource {
    const ListResult *converted = nullptr;
    bool identity = true;      // element i is element i of `converted`
    std::vector<int> element;  // else per recorded element; -1: nothing
    // Decoding: a list split from raw text that stands for none of it; each
    // element's recording is kept, for an edit of it to be told.
    bool unlinked = false;
    // Encoding a document this host decoded: the raw text and each element's
    // link to it, to give back the text as sent of what was not edited.
    std::string_view rawText;
    std::vector<ParameterSpan> rawSpans;
    const std::vector<ParameterLink> *links = nullptr;
};

ListSource identitySource(const ListResult &list) {
    ListSource source;
    source.converted = &list;
    return source;
}

// The element of `converted` recorded element i takes its conversion from.
int elementOf(const ListSource &source, std::size_t i) {
    if (source.identity) return i < source.converted->size() ? static_cast<int>(i) : -1;
    return i < source.element.size() ? source.element[i] : -1;
}

class EntryWriter {
public:
    EntryWriter(std::string_view json, std::string &out, const ConvertedEntry &c)
        : splice_(json, out), out_(out), c_(c) {}

    void write(od::object &entry, const char *conversion);

private:
    // visit(key, keySpan, value)
    template <typename Visit>
    void forEachMember(od::value &value, Visit &&visit);
    template <typename Visit>
    void forEachMember(od::object &object, Visit &&visit);
    std::string_view tokenOf(od::value &value);
    Span stringSpan(od::value &value);
    Span valueSpan(od::value &value);

    bool replaces(const Outcome &outcome, std::string_view list, std::size_t i, const char *part);
    void writeList(od::value &value, const ListSource &source, const char *path);
    void writeElement(od::value &value, const ListSource &source, const char *path, std::size_t i);
    // A list element's name or value, and what became of it.
    struct Part {
        std::optional<Span> span;
        const char *name;
        Outcome outcome;
        bool edited;
    };
    void writePart(Span span, const Part &part, const ListSource &source, const char *path, std::size_t i);
    void prepareCookieHeaders();
    void writeOthers(od::value &value, const std::string &pointer);
    bool visitsOthers() const { return c_.decoding ? c_.entry.heldLoneSurrogates : othersRecorded_; }
    void writeRequest(od::value &request);
    void writeResponse(od::value &response);
    void writeBodyHolder(od::value &holder, const Outcome &outcome, const char *path, bool base64Recorded,
                         const ListSource *params);
    void removeMember(Span member);
    void replaceString(Span span, std::string_view text) { appendJsonString(splice_.replace(span.begin, span.end), text); }
    // `pointer()` names the string in the entry; called only when needed.
    template <typename Pointer>
    void writeString(Span span, std::string_view text, const Pointer &pointer);
    template <typename Pointer>
    bool restores(Span span, const Pointer &pointer);
    template <typename Pointer>
    void writeAsText(Span span, const Pointer &pointer, bool inForm);
    template <typename Pointer>
    void writeEdited(Span span, std::string_view encoded, const Pointer &pointer);
    template <typename Pointer>
    void keepRecorded(Span span, const Pointer &pointer);
    bool anyRestored() const { return !c_.decoding && !c_.entry.unchanged.empty(); }
    void writeMarks(JsonOut &json, const char *conversion);
    void placeMarks(std::string_view layout, const char *conversion);

    void prepareLists();

    JsonSplice splice_;
    std::string &out_;
    const ConvertedEntry &c_;
    ListSource query_, form_;
    RecordedLinks queryLinks_, formLinks_;
    std::string editedUrl_, editedBody_;
    bool urlEdited_ = false, bodyEdited_ = false;
    PathList converted_, truncated_;
    PathList notText_;  // converted into bytes a HAR string cannot hold
    RecordedTexts recorded_;
    std::vector<std::pair<std::size_t, std::string>> editedHeaders_;  // request headers, by index
    ListSource cookies_;
    bool othersRecorded_ = false;
    // Of the list being written, the strings to give back: 1 an element's
    // name, 2 its value.
    std::vector<uint8_t> restoredParts_;
    bool restoresPart(std::size_t i, const char *part) const {
        return i < restoredParts_.size() && (restoredParts_[i] & (part[0] == 'n' ? 1 : 2)) != 0;
    }
    bool cookiesInHeader_ = false;  // decoding: the Cookie headers hold the cookies  // encoding: "recorded" names strings this host reads nothing from
};

std::string_view EntryWriter::tokenOf(od::value &value) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() && isJsonBlank(token.back())) token.remove_suffix(1);
    return token;
}

Span EntryWriter::stringSpan(od::value &value) {
    const std::string_view token = tokenOf(value);
    const std::size_t begin = splice_.offsetOf(token);
    return {begin, begin + token.size()};
}

// The whole text of a value, brackets and all; consumes it.
Span EntryWriter::valueSpan(od::value &value) {
    od::json_type type{};
    check(value.type().get(type));
    std::string_view text;
    if (type == od::json_type::object) {
        od::object object;
        check(value.get_object().get(object));
        check(object.raw_json().get(text));
    } else if (type == od::json_type::array) {
        od::array array;
        check(value.get_array().get(array));
        check(array.raw_json().get(text));
    } else {
        text = tokenOf(value);
    }
    while (!text.empty() && isJsonBlank(text.back())) text.remove_suffix(1);
    const std::size_t begin = splice_.offsetOf(text);
    return {begin, begin + text.size()};
}

// Visits the members of an object in their order, the first of each name
// only, as the reader took them; nothing for any other value.
template <typename Visit>
void EntryWriter::forEachMember(od::value &value, Visit &&visit) {
    od::json_type type{};
    check(value.type().get(type));
    if (type != od::json_type::object) return;
    od::object object;
    check(value.get_object().get(object));
    forEachMember(object, visit);
}

template <typename Visit>
void EntryWriter::forEachMember(od::object &object, Visit &&visit) {
    // The objects of a HAR have few members: a later one of the same name
    // is told by looking back at the first few.
    constexpr std::size_t kRemembered = 24;
    std::string_view seen[kRemembered];
    std::size_t seenCount = 0;
    std::deque<std::string> unescapedNames;  // of names written with escapes, which are rare
    const std::string_view input = splice_.input();
    for (auto result : object) {
        od::field field;
        check(std::move(result).get(field));
        const char *raw = reinterpret_cast<const char *>(field.key().raw());
        const std::size_t keyBegin = splice_.offsetOf(std::string_view(raw - 1, 1));
        std::size_t keyEnd = keyBegin + 1;
        bool escaped = false;
        while (input[keyEnd] != '"') {
            if (input[keyEnd] == '\\') escaped = true, ++keyEnd;
            ++keyEnd;
        }
        // Names are compared as the reader reads them: a writer may escape
        // any of their characters.
        std::string_view key = input.substr(keyBegin + 1, keyEnd - keyBegin - 1);
        if (escaped) {
            std::string_view name;
            check(field.unescaped_key().get(name));
            key = unescapedNames.emplace_back(name);
        }
        if (std::find(seen, seen + seenCount, key) != seen + seenCount) continue;
        if (seenCount < kRemembered) seen[seenCount++] = key;
        visit(key, {keyBegin, keyEnd + 1}, field.value());
    }
}

bool EntryWriter::replaces(const Outcome &outcome, std::string_view list, std::size_t i, const char *part) {
    if (!outcome.converted) return false;
    if (outcome.truncated) {
        truncated_.add(list, i, part);
        return false;
    }
    if (!isValidUtf8(outcome.bytes)) {
        notText_.add(list, i, part);
        return false;
    }
    converted_.add(list, i, part);
    return true;
}

// Writes `text` in place of the string at `span`. Decoding keeps the
// recorded JSON text where the two differ, for encoding to give back.
template <typename Pointer>
void EntryWriter::writeString(Span span, std::string_view text, const Pointer &pointer) {
    std::string &out = splice_.replace(span.begin, span.end);
    const std::size_t start = out.size();
    appendJsonString(out, text);
    if (!c_.decoding) return;
    const std::string_view recorded = splice_.input().substr(span.begin, span.end - span.begin);
    if (std::string_view(out).substr(start) != recorded)
        recorded_.add(pointer(), recorded.substr(1, recorded.size() - 2), text);
}

// Encoding: a string decoding rewrote and nobody has changed since goes
// back as it was recorded, escapes and all.
template <typename Pointer>
bool EntryWriter::restores(Span span, const Pointer &pointer) {
    if (!anyRestored()) return false;
    const std::string at = pointer();
    if (c_.entry.unchanged.count(at) == 0) return false;
    splice_.replace(span.begin, span.end) += c_.entry.recorded.at(at).token();
    return true;
}

// Decoding: bytes that are not UTF-8, which recorders write as lone
// surrogate escapes and JSON tools turn into U+FFFD on the way through, are
// written as text: in the form's charset when it declares one, else with
// U+FFFD for each such byte. The recording is kept beside it.
template <typename Pointer>
void EntryWriter::writeAsText(Span span, const Pointer &pointer, bool inForm) {
    const std::string_view token = splice_.input().substr(span.begin, span.end - span.begin);
    if (!c_.decoding || !c_.entry.heldLoneSurrogates || !LoneSurrogates::heldIn(token)) return;
    const std::optional<std::string> bytes = LoneSurrogates::stringBytes(token);
    if (!bytes) return;
    std::optional<std::string> text;
    if (inForm && !c_.entry.formCharset.empty()) text = CharsetText(c_.entry.formCharset).toUtf8(*bytes);
    writeString(span, text ? *text : withReplacements(*bytes), pointer);
}

// Decoding: a string left as it was, kept in "recorded" all the same, so
// that encoding can tell an edit of it.
template <typename Pointer>
void EntryWriter::keepRecorded(Span span, const Pointer &pointer) {
    const std::string_view token = splice_.input().substr(span.begin, span.end - span.begin);
    if (recorded_.has(pointer())) return;
    const std::optional<std::string> bytes = LoneSurrogates::stringBytes(token);
    if (bytes) recorded_.add(pointer(), token.substr(1, token.size() - 2), *bytes);
}

// Encoding: an edited value in the style of its recording where that is
// plain: '+' for blanks when the recorded text had '+' and no "%20".
template <typename Pointer>
void EntryWriter::writeEdited(Span span, std::string_view encoded, const Pointer &pointer) {
    if (c_.entry.recorded.empty()) return replaceString(span, encoded);
    const auto recorded = c_.entry.recorded.find(pointer());
    if (recorded == c_.entry.recorded.end() || !usesPlusForBlanks(recorded->second.bytes()))
        return replaceString(span, encoded);
    replaceString(span, withPlusForBlanks(encoded));
}

void EntryWriter::writeElement(od::value &value, const ListSource &source, const char *path, std::size_t i) {
    std::optional<Span> name, value_;
    forEachMember(value, [&](std::string_view key, Span, od::value &member) {
        if (key == "name" || key == "value") {
            od::json_type type{};
            check(member.type().get(type));
            if (type != od::json_type::string) return;
            (key == "name" ? name : value_) = stringSpan(member);
        }
    });
    const int element = elementOf(source, i);
    const bool inForm = path == kFormPath;
    const auto pointerOf = [&](const char *part) { return [=] { return elementPath(path, i, part); }; };
    if (element < 0) {
        // Linked to nothing converted: only what keeps its bytes safe changes.
        if (!c_.decoding && restoredParts_.empty()) return;
        std::pair<std::optional<Span>, const char *> spans[2] = {{name, "name"}, {value_, "value"}};
        if (name && value_ && value_->begin < name->begin) std::swap(spans[0], spans[1]);
        for (const auto &[span, part] : spans) {
            if (!span) continue;
            if (restoresPart(i, part) && restores(*span, pointerOf(part))) continue;
            if (c_.entry.heldLoneSurrogates) writeAsText(*span, pointerOf(part), inForm);
            if (source.unlinked) keepRecorded(*span, pointerOf(part));
        }
        return;
    }
    const auto j = static_cast<std::size_t>(element);
    const ListResult &list = *source.converted;
    const ParameterLink *link =
        source.links != nullptr && i < source.links->size() ? &(*source.links)[i] : nullptr;
    // The element's name and value, in the order they were recorded.
    Part parts[2] = {{name, "name", c_.nameOf(list, j), link != nullptr && link->nameEdited},
                     {value_, "value", c_.valueOf(list, j), link != nullptr && link->valueEdited}};
    if (name && value_ && value_->begin < name->begin) std::swap(parts[0], parts[1]);
    for (const Part &part : parts) {
        if (!part.span) continue;
        writePart(*part.span, part, source, path, i);
        if (source.unlinked) keepRecorded(*part.span, pointerOf(part.name));
    }
}

void EntryWriter::writePart(Span span, const Part &part, const ListSource &source, const char *path, std::size_t i) {
    const auto pointer = [=] { return elementPath(path, i, part.name); };
    const ParameterLink *link =
        source.links != nullptr && i < source.links->size() ? &(*source.links)[i] : nullptr;
    const bool restoresSent = link != nullptr && link->split >= 0 &&
                              static_cast<std::size_t>(link->split) < source.rawSpans.size();
    if (path == kRequestHeadersPath && part.name[0] == 'v') {
        const auto header = std::find_if(editedHeaders_.begin(), editedHeaders_.end(),
                                         [i](const auto &edited) { return edited.first == i; });
        if (header != editedHeaders_.end()) return replaceString(span, header->second);
    }
    if (!c_.entry.undone.empty()) {
        const auto undone = c_.entry.undone.find(pointer());
        if (undone != c_.entry.undone.end()) return (void)(splice_.replace(span.begin, span.end) += undone->second);
    }
    if (restoresPart(i, part.name) && restores(span, pointer)) return;
    // Decoding a form in its declared charset: bytes that are text in it are
    // written as that text.
    if (c_.decoding && path == kFormPath && !c_.entry.formCharset.empty() && part.outcome.converted &&
        !part.outcome.truncated && !isValidUtf8(part.outcome.bytes)) {
        if (const std::optional<std::string> text = CharsetText(c_.entry.formCharset).toUtf8(part.outcome.bytes)) {
            converted_.add(path, i, part.name);
            return writeString(span, *text, pointer);
        }
    }
    if (!replaces(part.outcome, path, i, part.name)) {
        if (c_.entry.heldLoneSurrogates) writeAsText(span, pointer, path == kFormPath);
        // An empty text is URL-encoded text too: what it is edited to is encoded.
        if (c_.decoding && span.end - span.begin == 2) converted_.add(path, i, part.name);
        return;
    }
    if (c_.decoding) {
        writeString(span, part.outcome.bytes, pointer);
    } else if (restoresSent && !part.edited) {
        // A parameter the user left alone: the text as sent, which its
        // encoding need not be.
        const ParameterSpan &raw = source.rawSpans[static_cast<std::size_t>(link->split)];
        replaceString(span, part.name[0] == 'n' ? raw.name(source.rawText) : raw.value(source.rawText));
    } else {
        writeEdited(span, part.outcome.bytes, pointer);
    }
}

void EntryWriter::writeList(od::value &value, const ListSource &source, const char *path) {
    od::json_type type{};
    check(value.type().get(type));
    if (type != od::json_type::array) return;
    od::array items;
    check(value.get_array().get(items));
    // Which of the list's strings there are to give back, read once from the
    // pointers: no pointer is spelt out for the others.
    restoredParts_.clear();
    const std::string prefix = std::string(path) + "/";
    for (auto at = anyRestored() ? c_.entry.unchanged.lower_bound(prefix) : c_.entry.unchanged.end();
         at != c_.entry.unchanged.end() && at->compare(0, prefix.size(), prefix) == 0; ++at) {
        const std::size_t slash = at->find('/', prefix.size());
        if (slash == std::string::npos) continue;
        const std::size_t index = std::strtoul(at->c_str() + prefix.size(), nullptr, 10);
        if (index >= restoredParts_.size()) restoredParts_.resize(index + 1, 0);
        restoredParts_[index] |= at->compare(slash + 1, std::string::npos, "name") == 0 ? 1 : 2;
    }
    std::size_t i = 0;
    for (auto result : items) {
        od::value item;
        check(std::move(result).get(item));
        writeElement(item, source, path, i++);
    }
}

// postData or content: the text replaced when it converted, as base64 when
// the recorder wrote it so or the bytes are not UTF-8; "encoding" added or
// taken away only where that changes. Encoding a text decoding rewrote and
// nobody has changed since gives back the recorded text and its encoding.
void EntryWriter::writeBodyHolder(od::value &holder, const Outcome &outcome, const char *path,
                                  bool base64Recorded, const ListSource *params) {
    const bool replaced = outcome.converted && !outcome.truncated;
    if (outcome.truncated) truncated_.add(path);
    if (replaced) converted_.add(path);
    const auto pointer = [path] { return std::string(path); };
    const std::string_view input = splice_.input();
    bool restored = false;
    bool asBase64 = replaced && (base64Recorded || !isValidUtf8(outcome.bytes));
    bool sawEncoding = false;
    std::optional<std::size_t> afterText;  // in the output
    std::string encodingMember;            // laid out as the text member is
    forEachMember(holder, [&](std::string_view key, Span keySpan, od::value &member) {
        if (key == "text") {
            const Span text = valueSpan(member);
            // A form's text with its parameters' edits wins over the text
            // as one field, which a form of one bare name is too.
            if (params != nullptr && bodyEdited_) return replaceString(text, editedBody_);
            if (restores(text, pointer)) {
                restored = true;
                asBase64 = base64Recorded;
            } else if (!replaced) {
                if (c_.entry.heldLoneSurrogates) writeAsText(text, pointer, false);
                if (c_.decoding && input.substr(text.begin, text.end - text.begin) == "\"\"") converted_.add(path);
                return;
            } else if (!asBase64) {
                if (c_.decoding) writeString(text, outcome.bytes, pointer);
                else writeEdited(text, outcome.bytes, pointer);
                return;
            } else {
                std::string &out = splice_.replace(text.begin, text.end);
                const std::size_t start = out.size();
                out += '"';
                appendBase64(out, outcome.bytes);
                out += '"';
                const std::string_view recorded = input.substr(text.begin, text.end - text.begin);
                if (c_.decoding && std::string_view(out).substr(start) != recorded)
                    recorded_.add(path, recorded.substr(1, recorded.size() - 2), outcome.bytes);
            }
            if (!asBase64) return;
            afterText = out_.size();
            std::size_t blanks = keySpan.begin;
            while (blanks > 0 && isJsonBlank(input[blanks - 1])) --blanks;
            encodingMember = ',';
            if (blanks == keySpan.begin) encodingMember += ' ';
            else encodingMember.append(input, blanks, keySpan.begin - blanks);
            encodingMember += "\"encoding\": \"base64\"";
        } else if (key == "encoding" && (replaced || restored)) {
            sawEncoding = true;
            const Span value = valueSpan(member);
            const bool isBase64 =
                LoneSurrogates::stringBytes(input.substr(value.begin, value.end - value.begin)) == "base64";
            if (asBase64 && !isBase64) splice_.replace(value.begin, value.end) += "\"base64\"";
            if (!asBase64 && isBase64) removeMember({keySpan.begin, value.end});
        } else if (key == "params" && params != nullptr) {
            writeList(member, *params, kFormPath);
        }
    });
    // Only the few members after the text move for it.
    if (afterText && !sawEncoding) out_.insert(*afterText, encodingMember);
}

// Takes a member out with the comma before it, or after it when it is first.
void EntryWriter::removeMember(Span member) {
    const std::string_view input = splice_.input();
    std::size_t begin = member.begin, end = member.end;
    std::size_t before = begin;
    while (before > 0 && isJsonBlank(input[before - 1])) --before;
    if (before > 0 && input[before - 1] == ',') {
        begin = before - 1;
    } else {
        while (end < input.size() && isJsonBlank(input[end])) ++end;
        if (end < input.size() && input[end] == ',') ++end;
        while (end < input.size() && isJsonBlank(input[end])) ++end;
    }
    splice_.replace(begin, end);
}

void EntryWriter::writeRequest(od::value &request) {
    forEachMember(request, [&](std::string_view key, Span, od::value &value) {
        if (key == "url") {
            const Span url = stringSpan(value);
            const auto pointer = [] { return std::string(kUrlPath); };
            if (restores(url, pointer)) return;
            if (urlEdited_) replaceString(url, editedUrl_);
            else if (c_.entry.heldLoneSurrogates) writeAsText(url, pointer, false);
        } else if (key == "headers") {
            writeList(value, identitySource(c_.requestHeaders), kRequestHeadersPath);
        } else if (key == "cookies") {
            writeList(value, cookies_, kRequestCookiesPath);
        } else if (key == "queryString") {
            writeList(value, query_, kQueryPath);
        } else if (key == "postData") {
            writeBodyHolder(value, c_.requestBody(), kRequestBodyPath,
                            c_.entry.originalRequestBodyEncoding() == "base64", &form_);
        } else if (visitsOthers()) {
            writeOthers(value, "/request/" + pointerToken(key));
        }
    });
}

void EntryWriter::writeResponse(od::value &response) {
    const bool base64Recorded =
        c_.decoding ? c_.entry.contentEncoding == "base64" : c_.entry.originalContentEncoding() == "base64";
    forEachMember(response, [&](std::string_view key, Span, od::value &value) {
        if (key == "headers") writeList(value, identitySource(c_.responseHeaders), kResponseHeadersPath);
        else if (key == "content")
            writeBodyHolder(value, c_.responseBody(), kResponseBodyPath, base64Recorded, nullptr);
        else if (visitsOthers())
            writeOthers(value, "/response/" + pointerToken(key));
    });
}

// Decoding: a list split from raw text pairs with the recorded one; one
// read from the recording is its own. Encoding: the recorded list is what
// converted, and an edit of it reaches the raw text.
void EntryWriter::prepareLists() {
    const HarEntry &entry = c_.entry;
    query_ = identitySource(c_.query);
    form_ = identitySource(c_.form);
    cookies_ = identitySource(c_.requestCookies);
    if (c_.decoding) {
        cookiesInHeader_ = !entry.exchange.requestCookies.empty() &&
                           cookieHeadersHold(entry.exchange.requestHeaders, entry.exchange.requestCookies);
        const auto unlinked = [](const RecordedLinks &links) {
            return std::all_of(links.split.begin(), links.split.end(), [](int j) { return j < 0; });
        };
        if (entry.queryFromUrl) {
            queryLinks_ = linkRecorded(entry.recordedQuery, c_, c_.query);
            query_.identity = false;
            query_.unlinked = !entry.recordedQuery.empty() && unlinked(queryLinks_);
            if (queryLinks_.asSent) query_.element = queryLinks_.split;
        }
        if (entry.formFromText) {
            formLinks_ = linkRecorded(entry.recordedForm, c_, c_.form);
            form_.identity = false;
            form_.unlinked = !entry.recordedForm.empty() && unlinked(formLinks_);
            if (formLinks_.asSent) form_.element = formLinks_.split;
        }
        return;
    }
    prepareCookieHeaders();
    othersRecorded_ = std::any_of(entry.recorded.begin(), entry.recorded.end(),
                                  [](const auto &recorded) { return !isReadPath(recorded.first); });
    bool hasQuery = false;
    const std::string_view query = queryOf(entry.url, &hasQuery);
    query_.rawText = query;
    query_.rawSpans = splitParameterSpans(query);
    query_.links = &entry.queryLinks;
    std::string editedQuery;
    if (hasQuery && withEdits(query, entry.queryLinks, c_.query, editedQuery)) {
        const std::size_t begin = static_cast<std::size_t>(query.data() - entry.url.data());
        editedUrl_ = entry.url.substr(0, begin) + editedQuery + entry.url.substr(begin + query.size());
        urlEdited_ = true;
    }
    if (!entry.formLinks.empty()) {
        form_.rawText = entry.formText();
        form_.rawSpans = splitParameterSpans(form_.rawText);
        form_.links = &entry.formLinks;
        bodyEdited_ = withEdits(form_.rawText, entry.formLinks, c_.form, editedBody_);
    }
}

// Any other string of the entry, which this host reads nothing from:
// decoding writes one holding bytes that are not UTF-8 as text, as it does
// the values it reads, and encoding gives it back while it is unchanged.
void EntryWriter::writeOthers(od::value &value, const std::string &pointer) {
    od::json_type type{};
    check(value.type().get(type));
    if (type == od::json_type::object) {
        forEachMember(value, [&](std::string_view key, Span, od::value &member) {
            writeOthers(member, pointer + "/" + pointerToken(key));
        });
    } else if (type == od::json_type::array) {
        od::array items;
        check(value.get_array().get(items));
        std::size_t i = 0;
        for (auto result : items) {
            od::value item;
            check(std::move(result).get(item));
            writeOthers(item, pointer + "/" + std::to_string(i++));
        }
    } else if (type == od::json_type::string) {
        const Span span = stringSpan(value);
        const auto at = [&] { return pointer; };
        if (c_.decoding) return writeAsText(span, at, false);
        const auto recorded = c_.entry.recorded.find(pointer);
        if (recorded == c_.entry.recorded.end()) return;
        const std::optional<std::string> bytes =
            LoneSurrogates::stringBytes(splice_.input().substr(span.begin, span.end - span.begin));
        if (bytes && digestOf(*bytes) == recorded->second.digest)
            splice_.replace(span.begin, span.end) += recorded->second.token();
    }
}

// Encoding: an edited cookie goes out in the Cookie header too, where the
// header holds the cookies in their order.
void EntryWriter::prepareCookieHeaders() {
    const HarEntry &entry = c_.entry;
    if (!entry.cookiesInHeader) return;
    // Each cookie as it goes out: as recorded, or encoded as edited.
    std::vector<NamedBytes> cookies = entry.exchange.requestCookies;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        for (const bool isName : {true, false}) {
            std::string &text = isName ? cookies[i].name : cookies[i].value;
            const std::string pointer = elementPath(kRequestCookiesPath, i, isName ? "name" : "value");
            const auto recorded = entry.recorded.find(pointer);
            if (entry.unchanged.count(pointer) != 0) {
                text = recorded->second.bytes();
                continue;
            }
            const Outcome outcome = isName ? c_.nameOf(c_.requestCookies, i) : c_.valueOf(c_.requestCookies, i);
            if (!outcome.converted) continue;
            text = outcome.bytes;
            if (recorded != entry.recorded.end() && usesPlusForBlanks(recorded->second.bytes()))
                text = withPlusForBlanks(text);
        }
    }
    if (!carryCookieEdits(entry.exchange.requestHeaders, cookies, editedHeaders_)) editedHeaders_.clear();
}

void EntryWriter::writeMarks(JsonOut &json, const char *conversion) {
    const HarEntry &entry = c_.entry;
    json.beginObject();
    json.key("conversion").string(conversion);
    json.key("result");
    writeResult(json, c_.result);
    json.key("parametersResult");
    writeResult(json, c_.parametersResult);
    json.key("converted");
    converted_.write(json);
    json.key("truncated");
    truncated_.write(json);
    json.key("notText");
    notText_.write(json);
    // What content.encoding was before this host changed it, so that the way
    // back can restore it.
    const std::string recorded = entry.originalContentEncoding();
    json.key("contentEncoding");
    if (recorded.empty()) json.null();
    else json.string(recorded);
    const std::string postDataEncoding = entry.originalRequestBodyEncoding();
    json.key("postDataEncoding");
    if (postDataEncoding.empty()) json.null();
    else json.string(postDataEncoding);
    // The recorded text of each string written otherwise than recorded,
    // given back when encoding finds it unchanged.
    if (!recorded_.empty()) recorded_.write(json.key("recorded"));
    // The parameters as the raw text sends them, decoded, each with the
    // recorded element that stands for it: what an edit is told from.
    if (!c_.decoding) return (void)json.endObject();
    const std::vector<int> queryIndex = recordedIndexOf(queryLinks_, c_.query.size());
    const std::vector<int> formIndex = recordedIndexOf(formLinks_, c_.form.size());
    if (entry.queryFromUrl) {
        json.key("queryString");
        writePairs(json, c_, c_.query, &queryIndex);
    }
    if (entry.formFromText) {
        json.key("postData").beginObject().key("params");
        writePairs(json, c_, c_.form, &formIndex);
        json.endObject();
    }
    // Whether those two lists are still as written here.
    if (entry.queryFromUrl || entry.formFromText) {
        json.key("digests").beginObject();
        if (entry.queryFromUrl) json.key("queryString").string(digestOfSplit(c_, c_.query, queryIndex));
        if (entry.formFromText)
            json.key("postData.params").string(digestOfSplit(c_, c_.form, formIndex));
        json.endObject();
    }
    if (cookiesInHeader_) json.key("cookieHeader").boolean(true);
    if ((entry.queryFromUrl && queryLinks_.asSent) || (entry.formFromText && formLinks_.asSent)) {
        json.key("asSent").beginArray();
        if (entry.queryFromUrl && queryLinks_.asSent) json.string(kQueryPath);
        if (entry.formFromText && formLinks_.asSent) json.string(kFormPath);
        json.endArray();
    }
    if (query_.unlinked || form_.unlinked) {
        json.key("unlinked").beginArray();
        if (query_.unlinked) json.string(kQueryPath);
        if (form_.unlinked) json.string(kFormPath);
        json.endArray();
    }
    json.endObject();
}

// After the last member, laid out as the entry's first member is.
void EntryWriter::placeMarks(std::string_view layout, const char *conversion) {
    const std::size_t lastLine = layout.rfind('\n');
    const bool indented = lastLine != std::string_view::npos;
    const int depth = indented ? static_cast<int>((layout.size() - lastLine - 1) / 2) : 0;
    const std::string_view input = splice_.input();
    std::size_t end = input.size() - 1;  // the closing brace
    while (end > 0 && isJsonBlank(input[end - 1])) --end;
    std::string &out = splice_.insert(end);
    out += ',';
    out += layout;
    out += indented ? "\"_urlencoding\": " : "\"_urlencoding\":";
    JsonOut json(out, indented ? 2 : 0, depth);
    writeMarks(json, conversion);
}

void EntryWriter::write(od::object &entry, const char *conversion) {
    prepareLists();
    std::optional<std::size_t> firstKey;
    forEachMember(entry, [&](std::string_view key, Span keySpan, od::value &value) {
        if (!firstKey) firstKey = keySpan.begin;
        if (key == "request") writeRequest(value);
        else if (key == "response") writeResponse(value);
        // Written anew at the end, where it says what this run converted.
        else if (key == "_urlencoding") removeMember({keySpan.begin, valueSpan(value).end});
        else if (visitsOthers()) writeOthers(value, "/" + pointerToken(key));
    });
    // An entry encoded back from its decoding is the recording again: the
    // marks decoding wrote have done their work.
    const bool restored = !c_.decoding && c_.entry.selective;
    const std::string_view input = splice_.input();
    const std::size_t layoutEnd = firstKey.value_or(1);
    if (!restored) placeMarks(input.substr(1, layoutEnd - 1), conversion);
    splice_.finish();
}

}  // namespace

void writeHarEntry(std::string &out, std::string_view recorded, std::size_t readable,
                   const ConvertedEntry &converted, const char *conversion) {
    od::document document;
    check(threadParser().iterate(recorded.data(), recorded.size(), readable).get(document));
    od::object entry;
    check(document.get_object().get(entry));
    EntryWriter(recorded, out, converted).write(entry, conversion);
}

}  // namespace dfe_convert
