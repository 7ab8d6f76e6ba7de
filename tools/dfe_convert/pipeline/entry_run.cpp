#include "pipeline/entry_run.h"

#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "basics/errors.h"
#include "io/input_bytes.h"
#include "io/output_file.h"
#include "pipeline/entry_batch.h"
#include "pipeline/entry_job.h"
#include "pipeline/ordered_workers.h"
#include "reading/json_position.h"
#include "reading/lone_surrogates.h"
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
// Entries left out by index cost nothing but their place in a batch.
constexpr std::size_t kBatchPlaces = 4096;
// A buffer of a batch's texts is used again unless it grew past this.
constexpr std::size_t kKeptOutputCapacity = 4u << 20;
// Input read is given back in steps this large: each step costs every
// thread of the process a flush of its address translations.
constexpr std::size_t kForgetStep = 4u << 20;

unsigned threadCount(const EntryRunSettings &settings) {
    if (settings.jobs != 0) return settings.jobs;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// One input, from its opening to the end of what is written of it.
struct Source {
    const RunInput *asked = nullptr;  // what the command line named
    std::size_t number = 0;  // in the run, from 0
    std::unique_ptr<InputBytes> ownInput;
    const InputBytes *input = nullptr;
    std::unique_ptr<EntryScanner> scanner;
    std::unique_ptr<Output> ownOutput;  // else the run's
    std::unique_ptr<DocumentRun> documentRun;
    std::unique_ptr<DocumentWriter> ownDocument;  // else the run's
    std::string ownHead;  // its document's text not yet written
    RunSummary summary;   // of its entries written
    std::size_t entriesRead = 0;
    std::size_t forgotten = 0;
    std::size_t steps = 0;  // queued
    bool scanning = false;
    bool closed = false;  // nothing more is written of it
    bool failed = false;
};

// What is written next, in input order: a batch under way, or a piece of
// an input's frame.
struct Step {
    Source *source = nullptr;
    bool isBatch = false;
    InputPiece piece;
    std::exception_ptr error;  // the input cannot be read from here on
    EntryBatch batch;  // its places and texts
};

class EntryRun {
public:
    // `input` and `output`: one input already read, to an output already open.
    EntryRun(const EntryRunSettings &settings, const HostSession &session, const std::vector<RunInput> &inputs,
             const std::string &outputPath, const InputBytes *input = nullptr, Output *output = nullptr)
        : settings_(settings),
          session_(session),
          inputs_(inputs),
          outputPath_(outputPath),
          givenInput_(input),
          sharedOutput_(output),
          sharedRun_{nullptr, session.decoding(), session.entryPointName(), settings.input->harEntry == nullptr},
          workers_(threadCount(settings), kBatchesPerThread * threadCount(settings) + 2, kMaxBytesInFlight),
          progress_(isatty(STDERR_FILENO) == 1) {}

    EntryRunResult run();

private:
    bool several() const { return inputs_.size() > 1; }
    void openSharedOutput();
    void open(Source &source);
    void pushError(Source &source);
    void scan(Source &source);
    void addEntry(Source &source, const InputPiece &piece);
    void submitBatch();
    void push(Step step);
    void writeReady();
    void writeOldest();
    void apply(Source &source, const InputPiece &piece);
    void applyMember(Source &source, const InputPiece &piece);
    void writeEntry(Source &source, const EntryJobResult &result, std::string_view text, std::size_t offset,
                    std::size_t end);
    void forgetUpTo(Source &source, std::size_t end);
    void countStrict(const Source &source, const EntryJobResult &result);
    void warnOfRequestsOnly(const Source &source) const;
    void fail(Source &source);
    void release(Source &source);
    DocumentWriter &documentOf(Source &source) { return source.ownDocument ? *source.ownDocument : *sharedDocument_; }
    std::string &headOf(Source &source) { return source.ownDocument ? source.ownHead : sharedHead_; }
    Output &outputOf(Source &source) { return source.ownOutput ? *source.ownOutput : *sharedOutput_; }
    void flushHead(Source &source);
    void showProgress(const Source &source, std::size_t offset);

    const EntryRunSettings &settings_;
    const HostSession &session_;
    const std::vector<RunInput> &inputs_;
    const std::string &outputPath_;
    const InputBytes *givenInput_;
    Output *sharedOutput_;
    std::optional<Output> ownSharedOutput_;
    const DocumentRun sharedRun_;
    std::unique_ptr<DocumentWriter> sharedDocument_;  // several inputs written as one document
    std::string sharedHead_;
    simdjson::dom::parser memberParser_;
    std::deque<std::unique_ptr<Source>> sources_;  // open, not yet released
    Source *batchSource_ = nullptr;
    EntryBatch batch_;  // entries read, not yet under way
    std::deque<Step> steps_;
    // Stopped before the inputs its jobs read are let go.
    OrderedWorkers<EntryBatchResult> workers_;
    std::vector<std::string> spareOutputs_;
    RunSummary summary_;
    std::size_t failedInputs_ = 0;
    Progress progress_;
};

void EntryRun::openSharedOutput() {
    if (sharedOutput_ != nullptr) return;
    sharedOutput_ = &ownSharedOutput_.emplace(outputPath_);
    if (several()) {
        sharedDocument_ = settings_.format->document(sharedRun_, sharedHead_);
        sharedDocument_->head(InputPiece{InputPiece::EntriesBegin, {}, 0, 0, {}});
    }
}

void EntryRun::open(Source &source) {
    const RunInput &asked = *source.asked;
    if (givenInput_ != nullptr) {
        source.input = givenInput_;
    } else {
        source.ownInput = std::make_unique<InputBytes>(asked.path, UINT64_MAX, settings_.input->gunzip);
        source.input = source.ownInput.get();
    }
    if (asked.outputPath.empty()) openSharedOutput();
    else source.ownOutput = std::make_unique<Output>(asked.outputPath);
    if (source.ownOutput || !several()) {
        source.documentRun = std::make_unique<DocumentRun>(
            DocumentRun{source.input, session_.decoding(), session_.entryPointName(), settings_.input->harEntry == nullptr});
        source.ownDocument = settings_.format->document(*source.documentRun, source.ownHead);
    }
    source.scanner = settings_.input->scanner(source.input->bytes(), source.input->name());
}

// Of several inputs, one that cannot be read is told in its place among
// the others' entries and warnings; a run of one ends with it.
void EntryRun::pushError(Source &source) {
    if (!several()) throw;
    Step step;
    step.source = &source;
    step.error = std::current_exception();
    push(std::move(step));
}

void EntryRun::flushHead(Source &source) {
    std::string &head = headOf(source);
    outputOf(source).write(head);
    head.clear();
}

// A member of the top object or of "log" other than "entries": checked,
// and handed to the document of this input alone.
void EntryRun::applyMember(Source &source, const InputPiece &piece) {
    simdjson::dom::element value;
    simdjson::error_code error =
        memberParser_.parse(piece.value.data(), piece.value.size(), false).get(value);
    std::optional<LoneSurrogates> repaired;
    if (error == simdjson::STRING_ERROR) repaired = LoneSurrogates::replaceIn(piece.value);
    if (repaired) error = memberParser_.parse(repaired->text()).get(value);
    const std::string_view text = source.input->bytes();
    if (error != simdjson::SUCCESS)
        throwSyntaxError(text, piece.offset, piece.offset + piece.value.size(), source.input->name(),
                         piece.offset, simdjson::error_message(error),
                         repaired ? std::string_view(repaired->text()) : std::string_view());
    if (source.ownDocument) source.ownDocument->member(piece, value);
}

void EntryRun::addEntry(Source &source, const InputPiece &piece) {
    // A batch holds one input's entries: each input ends with a piece, which
    // submits the batch before it.
    batchSource_ = &source;
    const std::size_t index = source.entriesRead++;
    batch_.places.push_back({&source.input->name(), source.input->bytes(), piece.offset, index});
    batch_.texts.push_back(piece.value);
    const bool selected = settings_.selection.selects(index);
    batch_.leftOut.push_back(!selected);
    if (selected) {
        batch_.bytes += piece.value.size();
        ++batch_.selected;
    }
    if (batch_.bytes >= kBatchBytes || batch_.selected >= kBatchEntries || batch_.size() >= kBatchPlaces)
        submitBatch();
}

void EntryRun::submitBatch() {
    if (batch_.size() == 0) return;
    Source &source = *batchSource_;
    while (workers_.full(batch_.bytes)) writeOldest();
    EntryBatch job;
    job.places = batch_.places;
    job.texts = batch_.texts;
    job.leftOut = batch_.leftOut;
    job.results.reserve(batch_.size());
    if (!spareOutputs_.empty()) {
        job.output = std::move(spareOutputs_.back());
        spareOutputs_.pop_back();
    }
    const EntryJobSettings settings{&session_,           settings_.input, settings_.format, source.input,
                                    &settings_.selection, several()};
    workers_.submit([settings, job = std::move(job)]() mutable { return runEntryBatch(settings, job); },
                    batch_.bytes);
    Step step;
    step.source = &source;
    step.isBatch = true;
    step.batch = std::move(batch_);
    batch_ = EntryBatch();
    batchSource_ = nullptr;
    ++source.steps;
    steps_.push_back(std::move(step));
}

// A piece waits behind the batches before it, and is applied at once when
// there are none.
void EntryRun::push(Step step) {
    submitBatch();
    ++step.source->steps;
    steps_.push_back(std::move(step));
    writeReady();
}

void EntryRun::writeReady() {
    while (!steps_.empty() && !steps_.front().isBatch) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        Source &source = *step.source;
        --source.steps;
        if (!source.failed) {
            try {
                if (step.error) std::rethrow_exception(step.error);
                apply(source, step.piece);
            } catch (const InputError &) {
                if (!several()) throw;
                fail(source);
            }
        }
        release(source);
    }
}

void EntryRun::writeOldest() {
    EntryBatchResult done = workers_.takeOldest();
    Step step = std::move(steps_.front());
    steps_.pop_front();
    Source &source = *step.source;
    --source.steps;
    const EntryBatch &batch = step.batch;
    try {
        std::size_t at = 0;
        for (std::size_t i = 0; i < done.results.size() && !source.failed; ++i) {
            const EntryJobResult &result = done.results[i];
            const std::size_t offset = batch.places[i].offset, end = offset + batch.texts[i].size();
            if (result.error) std::rethrow_exception(result.error);
            if (result.leftOut) documentOf(source).skipEntry(offset, end);
            else writeEntry(source, result, std::string_view(done.output).substr(at, result.textSize), offset, end);
            at += result.textSize;
        }
    } catch (const InputError &) {
        if (!several()) throw;
        fail(source);
    }
    done.output.clear();
    if (done.output.capacity() <= kKeptOutputCapacity) spareOutputs_.push_back(std::move(done.output));
    if (!source.failed) forgetUpTo(source, batch.places.back().offset + batch.texts.back().size());
    release(source);
    writeReady();
}

// Nothing of the input before the oldest of its entries still under way is
// read again.
void EntryRun::forgetUpTo(Source &source, std::size_t end) {
    std::size_t keep = end;
    for (const Step &step : steps_)
        if (step.source == &source) {
            keep = step.isBatch ? step.batch.places.front().offset : step.piece.offset;
            break;
        }
    if (keep >= source.forgotten + kForgetStep) {
        source.input->forget(source.forgotten, keep);
        source.forgotten = keep;
    }
}

// `end`: where the entry ends in the input.
void EntryRun::writeEntry(Source &source, const EntryJobResult &result, std::string_view text,
                          std::size_t offset, std::size_t end) {
    for (const std::string &warning : result.warnings)
        std::fprintf(stderr, "%s\n", printable(warning).c_str());
    for (const std::string &line : result.logLines) std::fwrite(line.data(), 1, line.size(), stderr);
    // The entry's text goes out as it is, never copied into the head.
    DocumentWriter &document = documentOf(source);
    const std::string_view asIs = document.entry(text, offset, end);
    flushHead(source);
    outputOf(source).write(asIs);
    document.afterEntry();
    source.summary.add(result.summary);
    summary_.add(result.summary);
    countStrict(source, result);
    showProgress(source, end);
}

void EntryRun::countStrict(const Source &source, const EntryJobResult &result) {
    const int32_t strict = settings_.strictFaults;
    if (!summary_.strictFailure.empty() || strict == 0) return;
    const std::size_t index = source.summary.entries - 1;
    const std::string file = several() ? printable(source.input->name()) + ": " : std::string();
    if ((result.summary.faultsSeen & strict) != 0)
        summary_.strictFailure = file + strictFailureOf(index, result.url, result.summary.faultsSeen, strict);
    else if (result.summary.editsNotCarried != 0)
        summary_.strictFailure = file + "entry " + std::to_string(index) + " (" + result.url +
                                 ") has an edit that does not reach the request (see its warning)";
}

void EntryRun::showProgress(const Source &source, std::size_t offset) {
    // Each input counts for the same share of the run.
    constexpr std::size_t kShare = 1000000;
    const std::size_t size = std::max<std::size_t>(source.input->bytes().size(), 1);
    const std::size_t done = source.number * kShare + static_cast<std::size_t>(
                                                          static_cast<double>(offset) / size * kShare);
    progress_.show(summary_.entries, done, inputs_.size() * kShare);
}

// One line for the file, not one per entry: such files hold no response at all.
void EntryRun::warnOfRequestsOnly(const Source &source) const {
    const std::size_t count = source.summary.withoutResponse, entries = source.summary.entries;
    if (count == 0) return;
    std::fprintf(stderr, "dfe-convert: warning: %s: %zu of %zu %s %s no \"response\"; %s converted\n",
                 printable(source.input->name()).c_str(), count, entries, entries == 1 ? "entry" : "entries",
                 count == 1 ? "has" : "have", count == 1 ? "its request is" : "their requests are");
}

void EntryRun::apply(Source &source, const InputPiece &piece) {
    switch (piece.kind) {
        case InputPiece::TopMember:
        case InputPiece::LogMember: applyMember(source, piece); break;
        case InputPiece::EntriesBegin:
            if (source.ownDocument) source.ownDocument->head(piece);
            break;
        case InputPiece::Entry: break;
        case InputPiece::EntriesEnd:
            if (source.ownDocument) source.ownDocument->entriesEnd(piece, source.summary);
            break;
        case InputPiece::LogEnd: break;
        case InputPiece::End:
            warnOfRequestsOnly(source);
            if (source.ownDocument) {
                source.ownDocument->tail();
                flushHead(source);
            }
            if (source.ownOutput) source.ownOutput->finish();
            source.closed = true;
            break;
    }
}

// One line that names the input; what was written of it to a file of its
// own is taken back when it is let go, unfinished.
void EntryRun::fail(Source &source) {
    try {
        throw;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "dfe-convert: %s\n", printable(error.what()).c_str());
    }
    source.failed = source.closed = true;
    ++failedInputs_;
}

void EntryRun::release(Source &source) {
    if (!source.closed || source.scanning || source.steps != 0 || batchSource_ == &source) return;
    for (auto it = sources_.begin(); it != sources_.end(); ++it)
        if (it->get() == &source) {
            sources_.erase(it);
            return;
        }
}

void EntryRun::scan(Source &source) {
    while (!source.failed) {
        InputPiece piece;
        try {
            piece = source.scanner->next();
        } catch (const InputError &) {
            pushError(source);
            break;
        }
        if (piece.kind == InputPiece::Entry) {
            addEntry(source, piece);
            continue;
        }
        Step step;
        step.source = &source;
        step.piece = piece;
        const bool end = piece.kind == InputPiece::End;
        push(std::move(step));
        if (end) break;
    }
    source.scanner.reset();
}

EntryRunResult EntryRun::run() {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        sources_.push_back(std::make_unique<Source>());
        Source &source = *sources_.back();
        source.asked = &inputs_[i];
        source.number = i;
        source.scanning = true;
        try {
            open(source);
            scan(source);
        } catch (const InputError &) {
            pushError(source);
        }
        source.scanning = false;
        release(source);
    }
    submitBatch();
    while (!steps_.empty()) writeOldest();
    // Inputs written to the run's output make one document, however many
    // of them could be read.
    if (std::any_of(inputs_.begin(), inputs_.end(), [](const RunInput &input) { return input.outputPath.empty(); }))
        openSharedOutput();
    if (sharedDocument_) {
        sharedDocument_->entriesEnd(InputPiece{InputPiece::EntriesEnd, {}, 0, 0, {}}, summary_);
        sharedDocument_->tail();
        sharedOutput_->write(sharedHead_);
        sharedHead_.clear();
    }
    progress_.clear();
    if (ownSharedOutput_) ownSharedOutput_->finish();
    return {summary_, failedInputs_};
}

}  // namespace

EntryRunResult runEntries(const EntryRunSettings &settings, const HostSession &session,
                          const std::vector<RunInput> &inputs, const std::string &outputPath) {
    return EntryRun(settings, session, inputs, outputPath).run();
}

RunSummary runEntries(const EntryRunSettings &settings, const HostSession &session, const InputBytes &input,
                      Output &output) {
    const std::vector<RunInput> inputs{{input.name(), ""}};
    return EntryRun(settings, session, inputs, "", &input, &output).run().summary;
}

}  // namespace dfe_convert
