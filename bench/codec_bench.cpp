// Decode and encode of the plug-in beside raw libcurl, Boost.URL and memcpy,
// on the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench_groups.h"
#include "bench_inputs.h"
#include "contest.h"
#include "entity_calls.h"
#include "raw_curl.h"
#ifdef DFE_BENCH_HAVE_BOOST_URL
#include "boost_url_codec.h"
#endif

namespace bench {
namespace {

using Codec = size_t (*)(std::string_view);

// The ceiling: a copy of the input into a block of its own.
size_t copyBlock(std::string_view bytes) {
    void *block = std::malloc(bytes.size() + 1);
    if (block == nullptr) std::abort();
    std::memcpy(block, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(block);
    std::free(block);
    return bytes.size();
}

struct Codecs {
    const char *name;
    Codec decode;
    Codec encode;
};

// Ours first and libcurl second: the ratio counter is ours over libcurl.
std::vector<Codecs> allCodecs() {
    std::vector<Codecs> all = {{"ours", decodeThroughEntity, encodeThroughEntity},
                               {"libcurl", curlUnescape, curlEscape}};
#ifdef DFE_BENCH_HAVE_BOOST_URL
    all.push_back({"boost_url", boostDecode, boostEncode});
#endif
    all.push_back({"memcpy", copyBlock, copyBlock});
    return all;
}

const size_t kSizes[] = {64, 1 << 10, 64 << 10, 1 << 20, 4 << 20, 64 << 20};
const size_t kPlusFormSizes[] = {64, 1 << 10, 1 << 20, 64 << 20};
constexpr size_t kOneBlockSize = 64 << 20;
const InputKind kKinds[] = {InputKind::PlainText, InputKind::FormData, InputKind::Binary};

// Once per sample, untimed: our output must be the reference one.
bool oursIsRight(bool decoding, InputKind kind, size_t size) {
    static std::map<std::tuple<bool, InputKind, size_t>, bool> verdicts;
    auto found = verdicts.find({decoding, kind, size});
    if (found != verdicts.end()) return found->second;
    const Sample &s = sample(kind, size);
    std::string converted;
    convertBody(decoding ? convertTo : convertFrom, decoding ? s.encoded : s.plain, &converted);
    bool right = converted == (decoding ? s.plain : s.encoded);
    verdicts[{decoding, kind, size}] = right;
    return right;
}

// Sizes are plain bytes in both directions: a decode is given the encoding
// of `size` plain bytes, so both directions of one sample read alike.
void runCodecs(benchmark::State &state, bool decoding, InputKind kind, size_t size) {
    if (!oursIsRight(decoding, kind, size)) {
        state.SkipWithError("wrong output");
        return;
    }
    const Sample &s = sample(kind, size);
    const std::string_view input = decoding ? s.encoded : s.plain;
    std::vector<Contender> contenders;
    for (const Codecs &c : allCodecs()) {
        Codec codec = decoding ? c.decode : c.encode;
        contenders.push_back({c.name, [codec, input](size_t times) {
                                  for (size_t i = 0; i < times; ++i)
                                      benchmark::DoNotOptimize(codec(input));
                              }});
    }
    // A host keeps what it encoded: libcurl's pieces joined into one block,
    // beside the baseline that frees each piece as soon as it is made.
    if (!decoding && size == kOneBlockSize)
        contenders.push_back({"libcurl_one_block", [input](size_t times) {
                                  for (size_t i = 0; i < times; ++i)
                                      benchmark::DoNotOptimize(curlEscapeIntoOneBlock(input));
                              }});
    runContest(state, contenders, batchFor(input.size()));
    state.counters["bytes"] = static_cast<double>(size);
    if (!decoding && size == kOneBlockSize)
        state.counters["ratio_one_block"] =
            state.counters["ours_ns"].value / state.counters["libcurl_one_block_ns"].value;
}

// Form text whose blanks are '+', as query strings and form bodies come:
// ours beside raw libcurl with the '+' made blanks first, as a host would.
void runPlusForm(benchmark::State &state, size_t size) {
    const Sample &s = plusSample(InputKind::FormData, size);
    std::string converted;
    convertBody(convertTo, s.plusEncoded, &converted);
    if (converted != s.plain) {
        state.SkipWithError("wrong output");
        return;
    }
    const std::string_view input = s.plusEncoded;
    runContest(state,
               {{"ours",
                 [input](size_t times) {
                     for (size_t i = 0; i < times; ++i)
                         benchmark::DoNotOptimize(decodeThroughEntity(input));
                 }},
                {"libcurl",
                 [input](size_t times) {
                     for (size_t i = 0; i < times; ++i)
                         benchmark::DoNotOptimize(curlUnescapeForm(input));
                 }}},
               batchFor(input.size()));
    state.counters["bytes"] = static_cast<double>(size);
}

// A codec on 64 MiB once, and on 1 MiB 64 times.
std::vector<Contender> atBothSizes(const char *name, Codec codec, std::string_view big,
                                   std::string_view little) {
    return {{std::string(name) + "_64MiB",
             [=](size_t times) {
                 for (size_t i = 0; i < times; ++i) benchmark::DoNotOptimize(codec(big));
             }},
            {std::string(name) + "_1MiB_64_times", [=](size_t times) {
                 for (size_t i = 0; i < 64 * times; ++i) benchmark::DoNotOptimize(codec(little));
             }}};
}

// The ratio is our time per byte at 64 MiB over that at 1 MiB; libcurl's
// own pair shows how much of a change comes with the engine.
void runScaling(benchmark::State &state, bool decoding, InputKind kind) {
    const Sample &large = sample(kind, 64 << 20), &small = sample(kind, 1 << 20);
    std::string_view big = decoding ? large.encoded : large.plain;
    std::string_view little = decoding ? small.encoded : small.plain;
    std::vector<Contender> contenders =
        atBothSizes("ours", decoding ? decodeThroughEntity : encodeThroughEntity, big, little);
    for (Contender &c : atBothSizes("libcurl", decoding ? curlUnescape : curlEscape, big, little))
        contenders.push_back(std::move(c));
    runContest(state, contenders, 1);
}

}  // namespace

void registerCodecBenchmarks() {
    for (bool decoding : {true, false}) {
        for (InputKind kind : kKinds) {
            for (size_t size : kSizes) {
                std::string name = std::string(decoding ? "decode/" : "encode/") +
                                   inputKindName(kind) + '/' + std::to_string(size);
                benchmark::RegisterBenchmark(name.c_str(), runCodecs, decoding, kind, size);
            }
            std::string scaling = std::string(decoding ? "scaling/decode/" : "scaling/encode/") +
                                  inputKindName(kind);
            benchmark::RegisterBenchmark(scaling.c_str(), runScaling, decoding, kind);
        }
    }
    for (size_t size : kPlusFormSizes) {
        std::string name = "decode/plus_form/" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), runPlusForm, size);
    }
}

}  // namespace bench
