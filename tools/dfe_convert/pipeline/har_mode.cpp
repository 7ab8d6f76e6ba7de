#include "pipeline/har_mode.h"

#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "pipeline/entry_batch.h"
#include "pipeline/entry_job.h"
#include "writing/output_format.h"
#include "reading/har_scanner.h"
#include "reading/json_position.h"
#include "reading/lone_surrogates.h"
#include "pipeline/ordered_workers.h"
#include "text/printable.h"

namespace dfe_convert {
namespace {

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
          run_{input, session.decoding(), session.entryPointName()},
          document_(options.format->document(run_, head_)),
          workers_(threadCount(options), kBatchesPerThread * threadCount(options) + 2, kMaxBytesInFlight),
          progress_(isatty(STDERR_FILENO) == 1) {}

    RunSummary run();

private:
    void onMember(const HarPiece &piece);
    void addEntry(const HarPiece &piece);
    void submitBatch();
    void writeOldest();
    void writeEntry(const EntryJobResult &result, std::string_view text, std::size_t offset, std::size_t end);
    void warnOfRequestsOnly() const;
    void flushHead();

    const HarRunSettings &options_;
    const HostSession &session_;
    const InputBytes &input_;
    Output &output_;
    std::string_view text_;
    std::string head_;  // document text not yet written
    const DocumentRun run_;
    std::unique_ptr<DocumentWriter> document_;
    simdjson::dom::parser memberParser_;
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
    output_.write(head_);
    head_.clear();
}

// A member of the top object or of "log" other than "entries": checked, and
// handed to the document.
void HarRun::onMember(const HarPiece &piece) {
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
    document_->member(piece, value);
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
    const EntryJobSettings settings{&session_, options_.format, &input_};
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
    // The entry's text goes out as it is, never copied into the head.
    const std::string_view asIs = document_->entry(text, offset, end);
    flushHead();
    output_.write(asIs);
    document_->afterEntry();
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
    for (;;) {
        const HarPiece piece = scanner.next();
        switch (piece.kind) {
            case HarPiece::TopMember:
            case HarPiece::LogMember: onMember(piece); break;
            case HarPiece::EntriesBegin: document_->head(piece); break;
            case HarPiece::Entry: addEntry(piece); break;
            case HarPiece::EntriesEnd:
                submitBatch();
                while (!workers_.empty()) writeOldest();
                document_->entriesEnd(piece, summary_);
                break;
            case HarPiece::LogEnd: break;
            case HarPiece::End:
                warnOfRequestsOnly();
                document_->tail();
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
