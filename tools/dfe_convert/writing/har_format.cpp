// --format har: the HAR itself, its text copied as it was read but for the
// values that converted, and what this host notes of them ("_urlencoding").
#include "writing/har_writer.h"

#include <algorithm>
#include <vector>

#include "basics/errors.h"
#include "reading/json_position.h"
#include "text/json_out.h"
#include "writing/json_splice.h"
#include "writing/output_format.h"

namespace dfe_convert {
namespace {

// The member of "log" and of each entry where this host says what it did.
constexpr char kMarks[] = "_urlencoding";
constexpr char kAdded[] = "added";
constexpr char kByteOrderMark[] = "byteOrderMark";
constexpr std::string_view kByteOrderMarkBytes = "\xEF\xBB\xBF";

class HarDocument final : public DocumentWriter {
public:
    HarDocument(const DocumentRun &run, std::string &out)
        : DocumentWriter(out), run_(run), text_(run.input->bytes()) {
        if (run.decoding && text_.substr(0, 3) == kByteOrderMarkBytes) {
            byteOrderMark_ = true;
            copied_ = kByteOrderMarkBytes.size();
        }
    }

    void member(const InputPiece &piece, const simdjson::dom::element &value) override;
    void head(const InputPiece &entries) override {
        addLogMembers(entries);
        copyTo(entries.offset);
    }
    std::string_view entry(std::string_view text, std::size_t offset, std::size_t end) override {
        // Entries left out before this one go with the text up to it.
        if (leftOut_) {
            copyTo(leftOutFrom_);
            copied_ = offset;
            leftOut_ = false;
        }
        copyTo(offset);
        entryEnd_ = end;
        wroteEntry_ = true;
        return text;
    }
    // The entry's text went out in place of its recorded one.
    void afterEntry() override {
        copied_ = entryEnd_;
        keptEntry_ = true;
    }
    void skipEntry(std::size_t offset, std::size_t end) override {
        if (!leftOut_) leftOutFrom_ = offset;
        leftOut_ = true;
        leftOutTo_ = end;
    }
    void entriesEnd(const InputPiece &entries, const RunSummary &) override {
        // Entries left out after the last one written go with the comma
        // before them.
        if (leftOut_) {
            if (!keptEntry_) copyTo(leftOutFrom_);
            copied_ = leftOutTo_;
        }
        copyTo(entries.offset);
    }
    // A HAR ends as its input does.
    void tail() override { copyTo(text_.size()); }

private:
    void copyTo(std::size_t offset);
    void keepMember(const InputPiece &piece) { copyTo(piece.offset + piece.value.size()); }
    void dropMember(const InputPiece &piece);
    void readLogMarks(const simdjson::dom::element &value);
    void addLogMembers(const InputPiece &entries);
    void lookAheadForLogMembers();

    const DocumentRun &run_;
    std::string_view text_;
    // The output is the input copied up to here, but for members taken out.
    std::size_t copied_ = 0;
    std::size_t entryEnd_ = 0;
    bool wroteEntry_ = false;  // the text before it has gone out
    bool keptEntry_ = false;   // an entry was written
    // Entries left out since the last one written, from..to in the input.
    bool leftOut_ = false;
    std::size_t leftOutFrom_ = 0, leftOutTo_ = 0;
    bool skipComma_ = false;   // the member taken out was its object's first
    bool byteOrderMark_ = false;  // decoding: the input began with one, the output does not
    bool sawVersion_ = false, sawCreator_ = false;  // members of "log"
    // Encoding: "log" members that decoding added, to be taken out again.
    std::vector<std::string> addedByDecoding_;
};

void HarDocument::member(const InputPiece &piece, const simdjson::dom::element &value) {
    if (piece.kind != InputPiece::LogMember) return keepMember(piece);
    if (piece.key == "version") sawVersion_ = true;
    if (piece.key == "creator") sawCreator_ = true;
    if (piece.key == kMarks) {
        if (!run_.decoding) readLogMarks(value);
        return dropMember(piece);  // decoding writes its own anew
    }
    const auto added = std::find(addedByDecoding_.begin(), addedByDecoding_.end(), piece.key);
    if (added == addedByDecoding_.end()) return keepMember(piece);
    addedByDecoding_.erase(added);
    dropMember(piece);
}

void HarDocument::copyTo(std::size_t offset) {
    if (skipComma_) {
        std::size_t at = copied_;
        while (at < offset && isJsonBlank(text_[at])) ++at;
        if (at < offset && text_[at] == ',') copied_ = at + 1;
        skipComma_ = false;
    }
    out_.append(text_, copied_, offset - copied_);
    copied_ = offset;
}

// With the comma before it, or, when it is the first of its object, the
// comma after it, so that every other member keeps its own layout: blanks
// before that comma belong to the member before, and stay.
void HarDocument::dropMember(const InputPiece &piece) {
    std::size_t before = piece.keyOffset;
    while (before > copied_ && isJsonBlank(text_[before - 1])) --before;
    const bool first = text_[before - 1] != ',';
    if (!first) --before;
    const bool commaPending = skipComma_;
    copyTo(before);
    copied_ = piece.offset + piece.value.size();
    // After a first member taken out, this one is the first now.
    skipComma_ = first || commaPending;
}

// What the earlier run that decoded this document added to "log".
void HarDocument::readLogMarks(const simdjson::dom::element &value) {
    bool byteOrderMark = false;
    if (value[kByteOrderMark].get_bool().get(byteOrderMark) == simdjson::SUCCESS && byteOrderMark && !wroteEntry_)
        out_.insert(0, kByteOrderMarkBytes);
    simdjson::dom::array added;
    if (value[kAdded].get_array().get(added) != simdjson::SUCCESS) return;
    for (simdjson::dom::element name : added) {
        std::string_view text;
        if (name.get_string().get(text) == simdjson::SUCCESS) addedByDecoding_.emplace_back(text);
    }
}

// Decoding: HAR asks for a version and a creator, so a log without them
// gains them, before "entries", with a note that says so; a byte order mark
// is noted there too, so that the decoded file is plain JSON to any tool.
// Encoding takes them away again.
void HarDocument::addLogMembers(const InputPiece &entries) {
    if (!run_.decoding) return;
    if (!(sawVersion_ && sawCreator_)) lookAheadForLogMembers();
    if (sawVersion_ && sawCreator_ && !byteOrderMark_) return;
    const std::string layout(blanksBefore(text_, entries.keyOffset));
    copyTo(entries.keyOffset);
    const auto member = [&](std::string_view name, auto &&write) {
        appendMemberLaidOut(out_, layout, name, write);
        out_ += ',';
        out_ += layout;
    };
    member(kMarks, [&](JsonOut &json) {
        json.beginObject();
        if (byteOrderMark_) json.key(kByteOrderMark).boolean(true);
        if (!(sawVersion_ && sawCreator_)) {
            json.key(kAdded).beginArray();
            if (!sawVersion_) json.string("version");
            if (!sawCreator_) json.string("creator");
            json.endArray();
        }
        json.endObject();
    });
    if (!sawVersion_) member("version", [](JsonOut &json) { json.string("1.2"); });
    if (!sawCreator_)
        member("creator", [](JsonOut &json) {
            json.beginObject().key("name").string("dfe-convert").key("version").string(DFE_VERSION).endObject();
        });
}

// Whether "log" has a version and a creator after its entries: its outline
// read to the end, the entries passed over. A file that does not read so far
// is left for the run itself to report where it fails.
void HarDocument::lookAheadForLogMembers() {
    try {
        HarScanner scanner(text_, run_.input->name());
        for (InputPiece piece = scanner.next(); piece.kind != InputPiece::End; piece = scanner.next()) {
            if (piece.kind != InputPiece::LogMember) continue;
            if (piece.key == "version") sawVersion_ = true;
            if (piece.key == "creator") sawCreator_ = true;
        }
    } catch (const InputError &) {
    }
    run_.input->forget(0, text_.size());
}

// The entry's recorded text with what converted in place.
void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &text) {
    try {
        writeHarEntry(out, text.json, text.readable, converted, text.conversion);
    } catch (const InputError &error) {
        throw InputError(messageAt(*text.place.sourceName, text.place.text, text.place.offset, error.what()));
    }
}

// The HAR of entries read from another format: a frame of its own around them.
class MadeHarDocument final : public DocumentWriter {
public:
    MadeHarDocument(const DocumentRun &, std::string &out) : DocumentWriter(out) {}

    void head(const InputPiece &) override {
        out_ += "{\n  \"log\": {\n    \"version\": \"1.2\",\n    \"creator\": {\"name\": \"dfe-convert\", "
                "\"version\": \"" DFE_VERSION "\"},\n    \"entries\": [";
    }
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override {
        out_ += entries_++ == 0 ? "\n      " : ",\n      ";
        return text;
    }
    void entriesEnd(const InputPiece &, const RunSummary &) override { out_ += entries_ == 0 ? "]" : "\n    ]"; }
    void tail() override { out_ += "\n  }\n}\n"; }

private:
    std::size_t entries_ = 0;
};

std::unique_ptr<DocumentWriter> harDocument(const DocumentRun &run, std::string &out) {
    if (run.harInput) return std::make_unique<HarDocument>(run, out);
    return std::make_unique<MadeHarDocument>(run, out);
}

}  // namespace

const OutputFormat kHarFormat = {
    "har", "the HAR with the converted values, which --encode converts back", true, true, ".har", nullptr, true,
    harDocument, writeEntry};

}  // namespace dfe_convert
