/*
 * Drives a whole HAR run: the scanner cuts the input into pieces, members outside the entries are
 * checked on the calling thread, and entries go to worker threads. Results are taken back oldest
 * first, so the output keeps the input order. Document text collects in head_, mainly through
 * doc_, and flushHead passes it on to the output. A HAR keeps its structure, a report gets an
 * object of its own, and JSON Lines gets one line for an entry.
 */
#include "har_mode.h"

#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "entry_job.h"
#include "har_scanner.h"
#include "har_writer.h"
#include "json_out.h"
#include "json_position.h"
#include "ordered_workers.h"
#include "printable.h"

namespace dfe_convert {
namespace {

// The bytes of entries under way at once, beyond the first.
constexpr std::size_t kMaxBytesInFlight = 32u << 20;

// hardware_concurrency() may return 0, which the clamp makes 1; 16 gives 8 threads. A number set
// in the options is not clamped.
unsigned threadCount(const Options &options) {
    if (options.jobs != 0) return options.jobs;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

class HarRun {
public:
    HarRun(const Options &options, const HostSession &session, const InputBytes &input, Output &output)
        : options_(options),
          session_(session),
          input_(input),
          output_(output),
          text_(input.bytes()),
          doc_(head_, indentOf(options.format)),
          workers_(threadCount(options), 2 * threadCount(options) + 2, kMaxBytesInFlight),
          progress_(isatty(STDERR_FILENO) == 1) {}

    RunSummary run();

private:
    void onMember(const HarPiece &piece);
    void enterLog();
    void beginEntries();
    void addEntry(const HarPiece &piece);
    void writeOldest();
    void endLog();
    void flushHead();
    bool writesDocument() const { return options_.format != Format::Jsonl; }
    bool writesHar() const { return options_.format == Format::Har; }

    const Options &options_;
    const HostSession &session_;
    const InputBytes &input_;
    Output &output_;
    std::string_view text_;
    std::string head_;  // document text not yet written
    // Writes into head_, so it must stay declared after it: members are set up in declaration
    // order.
    JsonOut doc_;
    simdjson::dom::parser memberParser_;
    bool inLog_ = false;
    bool sawVersion_ = false, sawCreator_ = false;  // members of "log"
    OrderedWorkers<EntryJobResult> workers_;
    // Runs in step with workers_: the front is the slice of the result that takeOldest() returns
    // next.
    std::deque<std::pair<std::size_t, std::size_t>> inFlight_;  // slices under way
    std::size_t forgotten_ = 0;
    std::size_t entryCount_ = 0;
    RunSummary summary_;
    Progress progress_;
};

void HarRun::flushHead() {
    output_.write(head_);
    head_.clear();
}

// A member of the top object or of "log" other than "entries": checked, and
// kept in a HAR.
void HarRun::onMember(const HarPiece &piece) {
    const bool inLog = piece.kind == HarPiece::LogMember;
    simdjson::dom::element value;
    // Parsed even in the formats that drop the member, so bad JSON fails whatever the output.
    const simdjson::error_code error =
        memberParser_.parse(piece.value.data(), piece.value.size(), false).get(value);
    if (error != simdjson::SUCCESS)
        throwSyntaxError(text_, piece.offset, piece.offset + piece.value.size(), input_.name(),
                         piece.offset, simdjson::error_message(error));
    if (inLog && piece.key == "version") sawVersion_ = true;
    if (inLog && piece.key == "creator") sawCreator_ = true;
    if (!writesHar()) return;
    // What is written is HAR 1.2, whatever the recording said.
    if (inLog && piece.key == "version") {
        doc_.key("version").string("1.2");
        return;
    }
    doc_.key(piece.key);
    writeElement(doc_, value);
}

// A HAR opens "log" at its first member; the report has no "log".
void HarRun::enterLog() {
    // The flag lets just the first call open the object, whether a member or the entries come
    // first.
    if (!inLog_ && writesHar()) doc_.key("log").beginObject();
    inLog_ = true;
}

void HarRun::beginEntries() {
    if (!writesDocument()) return;
    if (!writesHar()) doc_.beginObject().key("conversion").string(session_.entryPointName());
    doc_.key("entries").beginArray();
}

// Writes out the oldest results until the new entry fits, which bounds the input bytes under way.
void HarRun::addEntry(const HarPiece &piece) {
    const std::size_t weight = piece.value.size();
    while (workers_.full(weight)) writeOldest();
    // A HAR entry sits inside the top object, "log" and the "entries" array, so its depth is 3; a
    // report entry sits inside an object and an array, so 2.
    const EntryJobSettings settings{&session_, options_.format, writesHar() ? 3 : 2, &input_};
    const EntryPlace place{&input_.name(), text_, piece.offset, entryCount_++};
    const std::string_view json = piece.value;
    // The lambda copies its values because these locals may be gone when a worker runs it; json
    // still points into the input.
    workers_.submit([settings, place, json] { return runEntryJob(settings, place, json); }, weight);
    inFlight_.emplace_back(piece.offset, piece.offset + weight);
}

void HarRun::writeOldest() {
    EntryJobResult result = workers_.takeOldest();
    const std::size_t end = inFlight_.front().second;
    inFlight_.pop_front();
    // Raised when the entry's turn comes, so the first failing entry in input order is reported,
    // whichever worker failed first.
    if (result.error) std::rethrow_exception(result.error);
    for (const std::string &warning : result.warnings)
        std::fprintf(stderr, "%s\n", printable(warning).c_str());
    if (writesDocument()) {
        doc_.raw(result.text);
    } else {
        head_ += result.text;
        head_ += '\n';
    }
    flushHead();
    summary_.add(result.summary);
    // Nothing before the oldest entry still under way is read again.
    const std::size_t keep = inFlight_.empty() ? end : inFlight_.front().first;
    input_.forget(forgotten_, keep);
    forgotten_ = std::max(forgotten_, keep);
    progress_.show(summary_.entries, end, text_.size());
}

void HarRun::endLog() {
    if (!writesHar()) return;
    // Adds the members that the input's "log" did not have, then closes "log". The other formats
    // never opened it.
    if (!sawVersion_) doc_.key("version").string("1.2");
    if (!sawCreator_)
        doc_.key("creator").beginObject().key("name").string("dfe-convert").key("version").string(DFE_VERSION).endObject();
    doc_.endObject();
}

RunSummary HarRun::run() {
    HarScanner scanner(text_, input_.name());
    if (writesHar()) doc_.beginObject();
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
                beginEntries();
                break;
            case HarPiece::Entry: addEntry(piece); break;
            // The array can close once the last result is in it. The report object closes here
            // too, since no later member is written to it.
            case HarPiece::EntriesEnd:
                while (!workers_.empty()) writeOldest();
                if (writesDocument()) doc_.endArray();
                if (writesDocument() && !writesHar()) doc_.endObject();
                break;
            case HarPiece::LogEnd: endLog(); break;
            case HarPiece::End:
                if (writesHar()) doc_.endObject();
                if (writesDocument()) head_ += '\n';
                flushHead();
                progress_.clear();
                return summary_;
        }
    }
}

}  // namespace

RunSummary runHarMode(const Options &options, const HostSession &session, const InputBytes &input,
                      Output &output) {
    return HarRun(options, session, input, output).run();
}

}  // namespace dfe_convert
