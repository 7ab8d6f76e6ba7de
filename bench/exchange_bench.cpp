// One typical exchange through convertTo / convertFrom and release, beside
// the raw libcurl calls on the same fields.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdlib>

#include "bench_groups.h"
#include "contest.h"
#include "typical_exchange.h"

namespace bench {
namespace {

// Every field converts, so no fault bit but the empty ones may be set.
constexpr int32_t kAllConverted = DFE_KIND_REQUEST_HEADER | DFE_KIND_REQUEST_COOKIES |
                                  DFE_KIND_RESPONSE_HEADER | DFE_KIND_REQUEST_BODY |
                                  DFE_KIND_SEARCH_PATH | DFE_FAULT_EMPTY_ENTITY_FIELD;

using EntryPoint = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);

void throughEntity(const TypicalExchange &exchange, EntryPoint entry, size_t times) {
    for (size_t i = 0; i < times; ++i) {
        Entity *out = nullptr;
        if (entry(&exchange.entity(), &out, nullptr, nullptr) != kAllConverted) std::abort();
        release(out);
    }
}

void rawCurl(const TypicalExchange &exchange, bool decoding, size_t times) {
    for (size_t i = 0; i < times; ++i) {
        for (const std::string &field : exchange.fields()) {
            const int length = static_cast<int>(field.size());
            int produced = 0;
            char *converted = decoding ? curl_easy_unescape(nullptr, field.data(), length, &produced)
                                       : curl_easy_escape(nullptr, field.data(), length);
            if (converted == nullptr) std::abort();
            curl_free(converted);
        }
    }
}

void runExchange(benchmark::State &state, bool decoding) {
    static const auto plain = TypicalExchange::plain();
    static const auto encoded = TypicalExchange::encoded();
    const TypicalExchange &exchange = decoding ? *encoded : *plain;
    EntryPoint entry = decoding ? convertTo : convertFrom;
    runContest(state,
               {{"ours", [&](size_t times) { throughEntity(exchange, entry, times); }},
                {"libcurl", [&](size_t times) { rawCurl(exchange, decoding, times); }}},
               64);
}

}  // namespace

void registerExchangeBenchmarks() {
    benchmark::RegisterBenchmark("exchange/decode", runExchange, true);
    benchmark::RegisterBenchmark("exchange/encode", runExchange, false);
}

}  // namespace bench
