// Whole exchanges through convertTo / convertFrom and release, beside the
// raw libcurl calls on the same fields: the typical one and one of short
// headers alone; the typical one on many threads at once; and released on
// another thread than the one that converted it.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_groups.h"
#include "contest.h"
#include "entity_calls.h"
#include "typical_exchange.h"

namespace bench {
namespace {

// Every field converts, so no fault bit but the empty ones may be set.
int32_t allConverted(const Entity &in) {
    // The empty-field bit is expected in every case, so each exchange must leave some part empty
    // or convertOnce aborts.
    int32_t kinds = DFE_FAULT_EMPTY_ENTITY_FIELD;
    if (in.requestHeaders != nullptr) kinds |= DFE_KIND_REQUEST_HEADER;
    if (in.requestCookies != nullptr) kinds |= DFE_KIND_REQUEST_COOKIES;
    if (in.responseHeaders != nullptr) kinds |= DFE_KIND_RESPONSE_HEADER;
    if (in.requestBody.data != nullptr) kinds |= DFE_KIND_REQUEST_BODY;
    if (in.searchPath.data != nullptr) kinds |= DFE_KIND_SEARCH_PATH;
    return kinds;
}

// The caller owns the returned Entity and must release it. The code is compared for equality, so a
// part that failed to convert ends the run instead of making it look faster.
Entity *convertOnce(const TypicalExchange &exchange, EntryPoint entry) {
    Entity *out = nullptr;
    if (entry(&exchange.entity(), &out, nullptr, nullptr) != allConverted(exchange.entity()))
        std::abort();
    return out;
}

void throughEntity(const TypicalExchange &exchange, EntryPoint entry, size_t times) {
    for (size_t i = 0; i < times; ++i) release(convertOnce(exchange, entry));
}

void rawCurl(const TypicalExchange &exchange, bool decoding, size_t times) {
    for (size_t i = 0; i < times; ++i) {
        for (const std::string &field : exchange.fields()) {
            // libcurl takes a length of 0 to mean "use strlen"; a std::string is NUL-terminated,
            // so an empty field still converts to an empty string.
            const int length = static_cast<int>(field.size());
            int produced = 0;
            char *converted = decoding ? curl_easy_unescape(nullptr, field.data(), length, &produced)
                                       : curl_easy_escape(nullptr, field.data(), length);
            if (converted == nullptr) std::abort();
            curl_free(converted);
        }
    }
}

// The first call builds all four exchanges. Initialisation of local statics is thread-safe, so the
// threads of runThreads can call this together; afterwards they share the exchanges read-only.
const TypicalExchange &exchangeFor(bool decoding, bool shortHeaders) {
    static const auto plain = TypicalExchange::plain();
    static const auto encoded = TypicalExchange::encoded();
    static const auto shortPlain = TypicalExchange::shortHeaders(false);
    static const auto shortEncoded = TypicalExchange::shortHeaders(true);
    if (shortHeaders) return decoding ? *shortEncoded : *shortPlain;
    return decoding ? *encoded : *plain;
}

void runExchange(benchmark::State &state, bool decoding, bool shortHeaders) {
    const TypicalExchange &exchange = exchangeFor(decoding, shortHeaders);
    EntryPoint entry = decoding ? convertTo : convertFrom;
    // The order matters: runContest divides the first contender by the second, so the ratio is
    // ours over libcurl. The lambdas may capture locals by reference because they run before
    // runContest returns.
    runContest(state,
               {{"ours", [&](size_t times) { throughEntity(exchange, entry, times); }},
                {"libcurl", [&](size_t times) { rawCurl(exchange, decoding, times); }}},
               64);
}

// Every thread converts exchanges on its own; items per second is the
// throughput of all of them together.
void runThreads(benchmark::State &state, bool ours) {
    // Fetched before the loop, so building the exchanges is not timed.
    const TypicalExchange &exchange = exchangeFor(true, false);
    for (auto _ : state) {
        if (ours)
            throughEntity(exchange, convertTo, 16);
        else
            rawCurl(exchange, true, 16);
    }
    // Counts this thread's exchanges, 16 per iteration; the library adds up the threads.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

// Releases batches of Entities handed over by the converting thread, while
// that thread converts the next batch.
class Releaser {
public:
    Releaser() : thread_([this] { run(); }) {}
    ~Releaser() {
        {
            // stop_ changes under the lock, so run() cannot miss it between testing its condition
            // and going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Waits until the previous batch is released, then swaps. As pending_ is empty by then, the
    // caller gets an empty vector back and can refill it at once. At most one batch is
    // outstanding.
    void handOver(std::vector<Entity *> &batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_.empty(); });
        pending_.swap(batch);
        wake_.notify_all();
    }
    // pending_ is cleared only after its Entities are released, so an empty pending_ means the
    // work is finished, not merely picked up.
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_.empty(); });
    }

private:
    // The mutex is held during the releases and given up only in wait(), so handOver and waitIdle
    // cannot proceed halfway through a batch.
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            // Empty here means stop_ was set. A batch still pending at that moment is released
            // first, and the next pass returns.
            if (pending_.empty()) return;
            for (Entity *e : pending_) release(e);
            pending_.clear();
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<Entity *> pending_;
    bool stop_ = false;
    // Declared last so that the mutex, conditions, vector and flag exist before the thread starts
    // using them.
    std::thread thread_;
};

void runReleaseElsewhere(benchmark::State &state) {
    const TypicalExchange &exchange = exchangeFor(true, false);
    Releaser releaser;
    std::vector<Entity *> batch;
    runContest(state,
               {{"released_elsewhere",
                 [&](size_t times) {
                     for (size_t i = 0; i < times; ++i) {
                         batch.push_back(convertOnce(exchange, convertTo));
                         // handOver leaves batch empty, so it fills from zero again; 64 jobs make
                         // four batches of 16.
                         if (batch.size() == 16) releaser.handOver(batch);
                     }
                     // Hands over the remainder when times is not a multiple of 16.
                     if (!batch.empty()) releaser.handOver(batch);
                     // Waiting inside the turn charges the last releases to this contender and
                     // keeps them from running into the other one's time.
                     releaser.waitIdle();
                 }},
                {"released_here",
                 [&](size_t times) { throughEntity(exchange, convertTo, times); }}},
               64);
}

}  // namespace

void registerExchangeBenchmarks() {
    // The two flags are decoding and short headers, in that order.
    benchmark::RegisterBenchmark("exchange/decode", runExchange, true, false);
    benchmark::RegisterBenchmark("exchange/encode", runExchange, false, false);
    benchmark::RegisterBenchmark("exchange/short_headers/decode", runExchange, true, true);
    benchmark::RegisterBenchmark("exchange/short_headers/encode", runExchange, false, true);
    benchmark::RegisterBenchmark("exchange/release_elsewhere", runReleaseElsewhere);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    for (bool ours : {true, false}) {
        auto *b = benchmark::RegisterBenchmark(ours ? "threads/decode/ours" : "threads/decode/libcurl",
                                               runThreads, ours);
        // Takes the counts below the core count and then the core count itself, so none is
        // registered twice: 6 cores give 1, 2, 4 and 6.
        for (int threads : {1, 2, 4, 8})
            if (threads < cores) b->Threads(threads);
        // Wall-clock time makes items per second the joint throughput of the threads.
        b->Threads(cores)->UseRealTime();
    }
}

}  // namespace bench
