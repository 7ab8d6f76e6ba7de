#include "pipeline/har_mode.h"

#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "pipeline/entry_batch.h"
#include "pipeline/entry_job.h"
#include "basics/errors.h"
#include "reading/har_scanner.h"
#include "writing/html_page.h"
#include "text/json_out.h"
#include "writing/json_splice.h"
#include "reading/json_position.h"
#include "reading/lone_surrogates.h"
#include "pipeline/ordered_workers.h"
#include "text/printable.h"

namespace dfe_convert {
namespace {

// The member of "log" and of each entry where this host says what it did.
constexpr char kMarks[] = "_urlencoding";
constexpr char kAdded[] = "added";
constexpr char kByteOrderMark[] = "byteOrderMark";
constexpr std::string_view kByteOrderMarkBytes = "\xEF\xBB\xBF";

// The bytes of entries under way at once, beyond the first.
constexpr std::size_t kMaxBytesInFlight = 32u << 20;
// Batches under way at once per thread: on a busy machine one thread is
// often set aside for a while, and the batches after its own keep the
// others busy until it is back.
constexpr unsigned kBatchesPerThread = 8;
// Consecutive entries go to a worker together up to this many bytes (or
// entries): one wake-up of a thread and one buffer for all of them.
constexpr std::size_t kBatchBytes = 64u << 10;
constexpr std::size_t kBatchEntries = 16;
// A buffer of a batch's texts is used again unless it grew past this.
constexpr std::size_t kKeptOutputCapacity = 4u << 20;
// Input read is given back in steps this large: each step costs every
// thread of the process a flush of its address translations.
constexpr std::size_t kForgetStep = 4u << 20;

unsigned threadCount(const HarRunSettings &options) {
    if (options.jobs != 0) return options.jobs;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

class HarRun {
public:
    HarRun(const HarRunSettings &options, const HostSession &session, const InputBytes &input, Output &output)
        : options_(options),
          session_(session),
          input_(input),
          output_(output),
          text_(input.bytes()),
          doc_(head_, indentOf(options.format)),
          workers_(threadCount(options), kBatchesPerThread * threadCount(options) + 2, kMaxBytesInFlight),
          progress_(isatty(STDERR_FILENO) == 1) {}

    RunSummary run();

private:
    void onMember(const HarPiece &piece);
    void enterLog();
    void beginEntries(const HarPiece &piece);
    void addEntry(const HarPiece &piece);
    void submitBatch();
    void writeOldest();
    void writeEntry(const EntryJobResult &result, std::string_view text, std::size_t offset, std::size_t end);
    void warnOfRequestsOnly() const;
    void flushHead();
    void copyTo(std::size_t offset);
    void keepMember(const HarPiece &piece);
    void dropMember(const HarPiece &piece);
    void readLogMarks(const simdjson::dom::element &value);
    void addLogMembers(const HarPiece &entries);
    void lookAheadForLogMembers();
    bool writesDocument() const { return options_.format == Format::Report || writesHar(); }
    bool writesPage() const { return options_.format == Format::Html; }
    bool writesHar() const { return options_.format == Format::Har; }

    const HarRunSettings &options_;
    const HostSession &session_;
    const InputBytes &input_;
    Output &output_;
    std::string_view text_;
    std::string head_;  // document text not yet written
    JsonOut doc_;
    simdjson::dom::parser memberParser_;
    bool inLog_ = false;
    bool sawVersion_ = false, sawCreator_ = false;  // members of "log"
    // A HAR is its input copied up to here, but for members taken out.
    std::size_t copied_ = 0;
    bool wroteAny_ = false;
    bool skipComma_ = false;  // the member taken out was its object's first
    bool byteOrderMark_ = false;  // decoding: the input began with one, the output does not
    // Encoding: "log" members that decoding added, to be taken out again.
    std::vector<std::string> addedByDecoding_;
    HtmlPage page_;
    OrderedWorkers<EntryBatchResult> workers_;
    EntryBatch batch_;  // entries read, not yet under way
    std::deque<EntryBatch> inFlight_;  // what is under way, but the buffers
    std::vector<std::string> spareOutputs_;
    std::size_t forgotten_ = 0;
    std::size_t entryCount_ = 0;
    RunSummary summary_;
    Progress progress_;
};

void HarRun::flushHead() {
    wroteAny_ = wroteAny_ || !head_.empty();
    output_.write(head_);
    head_.clear();
}

// A member of the top object or of "log" other than "entries": checked, and
// kept in a HAR.
void HarRun::onMember(const HarPiece &piece) {
    const bool inLog = piece.kind == HarPiece::LogMember;
    simdjson::dom::element value;
    simdjson::error_code error =
        memberParser_.parse(piece.value.data(), piece.value.size(), false).get(value);
    std::optional<LoneSurrogates> repaired;
    if (error == simdjson::STRING_ERROR) repaired = LoneSurrogates::replaceIn(piece.value);
    if (repaired) error = memberParser_.parse(repaired->text()).get(value);
    if (error != simdjson::SUCCESS)
        throwSyntaxError(text_, piece.offset, piece.offset + piece.value.size(), input_.name(),
                         piece.offset, simdjson::error_message(error),
                         repaired ? std::string_view(repaired->text()) : std::string_view());
    if (inLog && piece.key == "version") sawVersion_ = true;
    if (inLog && piece.key == "creator") sawCreator_ = true;
    if (!writesHar()) return;
    if (!inLog) return keepMember(piece);
    if (piece.key == kMarks) {
        if (!session_.decoding()) readLogMarks(value);
        return dropMember(piece);  // decoding writes its own anew
    }
    const auto added = std::find(addedByDecoding_.begin(), addedByDecoding_.end(), piece.key);
    if (added == addedByDecoding_.end()) return keepMember(piece);
    addedByDecoding_.erase(added);
    dropMember(piece);
}

void HarRun::copyTo(std::size_t offset) {
    if (skipComma_) {
        std::size_t at = copied_;
        while (at < offset && isJsonBlank(text_[at])) ++at;
        if (at < offset && text_[at] == ',') copied_ = at + 1;
        skipComma_ = false;
    }
    head_.append(text_, copied_, offset - copied_);
    copied_ = offset;
}

// Up to the end of its value, as recorded.
void HarRun::keepMember(const HarPiece &piece) {
    copyTo(piece.offset + piece.value.size());
}

// With the comma before it, or, when it is the first of its object, the
// comma after it, so that every other member keeps its own layout.
void HarRun::dropMember(const HarPiece &piece) {
    std::size_t before = piece.keyOffset;
    while (before > copied_ && isJsonBlank(text_[before - 1])) --before;
    const bool first = text_[before - 1] != ',';
    if (!first) {
        --before;
        while (before > copied_ && isJsonBlank(text_[before - 1])) --before;
    }
    const bool commaPending = skipComma_;
    copyTo(before);
    copied_ = piece.offset + piece.value.size();
    // After a first member taken out, this one is the first now.
    skipComma_ = first || commaPending;
}

// What the earlier run that decoded this document added to "log".
void HarRun::readLogMarks(const simdjson::dom::element &value) {
    bool byteOrderMark = false;
    if (value[kByteOrderMark].get_bool().get(byteOrderMark) == simdjson::SUCCESS && byteOrderMark &&
        !wroteAny_)
        head_.insert(0, kByteOrderMarkBytes);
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
void HarRun::addLogMembers(const HarPiece &entries) {
    if (!session_.decoding()) return;
    if (!(sawVersion_ && sawCreator_)) lookAheadForLogMembers();
    if (sawVersion_ && sawCreator_ && !byteOrderMark_) return;
    const std::string layout(blanksBefore(text_, entries.keyOffset));
    copyTo(entries.keyOffset);
    const auto member = [&](std::string_view name, auto &&write) {
        appendMemberLaidOut(head_, layout, name, write);
        head_ += ',';
        head_ += layout;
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
void HarRun::lookAheadForLogMembers() {
    try {
        HarScanner scanner(text_, input_.name());
        for (HarPiece piece = scanner.next(); piece.kind != HarPiece::End; piece = scanner.next()) {
            if (piece.kind != HarPiece::LogMember) continue;
            if (piece.key == "version") sawVersion_ = true;
            if (piece.key == "creator") sawCreator_ = true;
        }
    } catch (const InputError &) {
    }
    input_.forget(0, text_.size());
}


// A HAR opens "log" at its first member; the report has no "log".
void HarRun::enterLog() { inLog_ = true; }

void HarRun::beginEntries(const HarPiece &piece) {
    if (writesPage()) page_.begin(head_);
    if (writesHar()) {
        addLogMembers(piece);
        copyTo(piece.offset);
        return;
    }
    if (!writesDocument()) return;
    doc_.beginObject().key("conversion").string(session_.entryPointName());
    doc_.key("entries").beginArray();
}

void HarRun::addEntry(const HarPiece &piece) {
    batch_.places.push_back({&input_.name(), text_, piece.offset, entryCount_++});
    batch_.texts.push_back(piece.value);
    batch_.bytes += piece.value.size();
    if (batch_.bytes >= kBatchBytes || batch_.size() >= kBatchEntries) submitBatch();
}

void HarRun::submitBatch() {
    if (batch_.size() == 0) return;
    while (workers_.full(batch_.bytes)) writeOldest();
    EntryBatch job;
    job.places = batch_.places;
    job.texts = batch_.texts;
    job.results.reserve(batch_.size());
    if (!spareOutputs_.empty()) {
        job.output = std::move(spareOutputs_.back());
        spareOutputs_.pop_back();
    }
    const EntryJobSettings settings{&session_, options_.format, writesHar() ? 3 : 2, &input_};
    workers_.submit([settings, job = std::move(job)]() mutable { return runEntryBatch(settings, job); },
                    batch_.bytes);
    inFlight_.push_back(std::move(batch_));
    batch_ = EntryBatch();
}

void HarRun::writeOldest() {
    EntryBatchResult done = workers_.takeOldest();
    const EntryBatch batch = std::move(inFlight_.front());
    inFlight_.pop_front();
    std::size_t at = 0;
    for (std::size_t i = 0; i < done.results.size(); ++i) {
        const EntryJobResult &result = done.results[i];
        writeEntry(result, std::string_view(done.output).substr(at, result.textSize), batch.places[i].offset,
                   batch.places[i].offset + batch.texts[i].size());
        at += result.textSize;
    }
    done.output.clear();
    if (done.output.capacity() <= kKeptOutputCapacity) spareOutputs_.push_back(std::move(done.output));
    // Nothing before the oldest entry still under way is read again.
    const std::size_t end = batch.places.back().offset + batch.texts.back().size();
    const std::size_t keep = inFlight_.empty() ? end : inFlight_.front().places.front().offset;
    if (keep >= forgotten_ + kForgetStep) {
        input_.forget(forgotten_, keep);
        forgotten_ = keep;
    }
}

// `end`: where the entry ends in the input.
void HarRun::writeEntry(const EntryJobResult &result, std::string_view text, std::size_t offset,
                        std::size_t end) {
    if (result.error) std::rethrow_exception(result.error);
    for (const std::string &warning : result.warnings)
        std::fprintf(stderr, "%s\n", printable(warning).c_str());
    for (const std::string &line : result.logLines) std::fwrite(line.data(), 1, line.size(), stderr);
    if (writesPage()) {
        page_.addEntry(head_, text);
        flushHead();
    } else {
        // The entry's text goes out as it is, never copied into the head.
        if (writesHar()) copyTo(offset);
        else if (writesDocument()) doc_.separateValue();
        flushHead();
        output_.write(text);
        if (writesHar()) copied_ = end;
        if (!writesDocument()) output_.write("\n");
    }
    summary_.add(result.summary);
    const int32_t strict = options_.strictFaults;
    if (summary_.strictFailure.empty() && (result.summary.faultsSeen & strict) != 0)
        summary_.strictFailure = strictFailureOf(summary_.entries - 1, result.url, result.summary.faultsSeen, strict);
    if (summary_.strictFailure.empty() && strict != 0 && result.summary.editsNotCarried != 0)
        summary_.strictFailure = "entry " + std::to_string(summary_.entries - 1) + " (" + result.url +
                                 ") has an edit that does not reach the request (see its warning)";
    progress_.show(summary_.entries, end, text_.size());
}



// One line for the file, not one per entry: such files hold no response at all.
void HarRun::warnOfRequestsOnly() const {
    const std::size_t count = summary_.withoutResponse;
    if (count == 0) return;
    std::fprintf(stderr, "dfe-convert: warning: %s: %zu of %zu %s %s no \"response\"; %s converted\n",
                 printable(input_.name()).c_str(), count, summary_.entries,
                 summary_.entries == 1 ? "entry" : "entries", count == 1 ? "has" : "have",
                 count == 1 ? "its request is" : "their requests are");
}

RunSummary HarRun::run() {
    HarScanner scanner(text_, input_.name());
    if (writesHar() && session_.decoding() && text_.substr(0, 3) == kByteOrderMarkBytes) {
        byteOrderMark_ = true;
        copied_ = kByteOrderMarkBytes.size();
    }
    for (;;) {
        const HarPiece piece = scanner.next();
        switch (piece.kind) {
            case HarPiece::TopMember: onMember(piece); break;
            case HarPiece::LogMember:
                enterLog();
                onMember(piece);
                break;
            case HarPiece::EntriesBegin:
                enterLog();
                beginEntries(piece);
                break;
            case HarPiece::Entry: addEntry(piece); break;
            case HarPiece::EntriesEnd:
                submitBatch();
                while (!workers_.empty()) writeOldest();
                if (writesHar()) copyTo(piece.offset);
                else if (writesDocument()) doc_.endArray().endObject();
                if (writesPage()) page_.end(head_, summary_, input_.name(), session_.entryPointName());
                break;
            case HarPiece::LogEnd: break;
            case HarPiece::End:
                warnOfRequestsOnly();
                // A HAR ends as its input does.
                if (writesHar()) copyTo(text_.size());
                else if (writesDocument()) head_ += '\n';
                flushHead();
                progress_.clear();
                return summary_;
        }
    }
}

}  // namespace

RunSummary runHarMode(const HarRunSettings &options, const HostSession &session, const InputBytes &input,
                      Output &output) {
    return HarRun(options, session, input, output).run();
}

}  // namespace dfe_convert
