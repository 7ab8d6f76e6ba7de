// The plug-in, loaded with dlopen as a host loads it, beside the lean floor
// (bench/lean_floor.h) and raw libcurl, on three inputs: the typical
// exchange, an exchange of 48 short header pairs and one 64-byte field.
// Every contender runs in turns within one run, so that the load of a shared
// machine falls on all of them alike. Plug-ins are named on the command line
// as --plugin=NAME=PATH (several: builds with other flags side by side);
// without one, the plug-in of this build tree.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "contest.h"
#include "lean_floor.h"
#include "typical_exchange.h"

namespace bench {
namespace {

using Convert = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);
using Release = void (*)(Entity *);

// The three functions of one loaded build. An Entity made by its converters goes back to its own
// release, not to that of another build.
struct Plugin {
    std::string name;
    Convert convertTo;
    Convert convertFrom;
    Release release;
};

// Each file is opened apart (RTLD_LOCAL): two builds of one library coexist.
Plugin load(const std::string &name, const std::string &path) {
    // RTLD_NOW binds every function here, so an unresolved one fails at start and no lazy binding
    // falls into a timed call. The handle is never closed, which keeps the function pointers valid
    // until the program ends.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "floor_bench: %s\n", dlerror());
        std::exit(2);
    }
    auto find = [&](const char *symbol) {
        void *found = dlsym(handle, symbol);
        if (found == nullptr) {
            std::fprintf(stderr, "floor_bench: %s has no %s\n", path.c_str(), symbol);
            std::exit(2);
        }
        return found;
    };
    using Init = int32_t (*)();
    // Runs before the converters are looked up, so no conversion of this build can come ahead of
    // its initialization.
    reinterpret_cast<Init>(find("perProcessInit"))();
    return Plugin{name, reinterpret_cast<Convert>(find("convertTo")),
                  reinterpret_cast<Convert>(find("convertFrom")),
                  reinterpret_cast<Release>(find("release"))};
}

// Filled by main before the benchmarks run; runFloor reads it for its contenders, which take part
// in command-line order.
std::vector<Plugin> &plugins() {
    static std::vector<Plugin> all;
    return all;
}

// One input: an Entity and the texts raw libcurl converts.
struct Input {
    // Both members only borrow: the Entity and the characters behind the views must outlive the
    // Input.
    const Entity *entity;
    std::vector<std::string_view> fields;
};

Input exchangeInput(const TypicalExchange &exchange) {
    Input in{&exchange.entity(), {}};
    for (const std::string &field : exchange.fields()) in.fields.push_back(field);
    return in;
}

// The 64-byte field: the request body of an Entity of its own.
struct SingleField {
    // The parameter has been moved from by the time the body runs, so the buffer is taken over
    // this->text. It points into this object's own string, so a copy would still refer to the
    // original; the instances in inputFor are static and stay in place.
    explicit SingleField(std::string text) : text(std::move(text)) { entity.requestBody = bufferOf(this->text); }
    std::string text;
    Entity entity{};
};

// The sources are built on the first call and kept, since the returned Input points into them. A
// name other than the first two selects the single field. For a decode that field is the encoding
// of 64 plain bytes, so it is longer than 64: each blank alone takes three characters.
Input inputFor(const std::string &which, bool decoding) {
    static const auto typical = TypicalExchange::encoded(), typicalPlain = TypicalExchange::plain();
    static const auto shortEncoded = TypicalExchange::shortHeaders(true);
    static const auto shortPlain = TypicalExchange::shortHeaders(false);
    static const SingleField field64(sample(InputKind::PlainText, 64).encoded);
    static const SingleField field64Plain(sample(InputKind::PlainText, 64).plain);
    if (which == "typical") return exchangeInput(decoding ? *typical : *typicalPlain);
    if (which == "short_headers") return exchangeInput(decoding ? *shortEncoded : *shortPlain);
    const SingleField &f = decoding ? field64 : field64Plain;
    return Input{&f.entity, {f.text}};
}

// Besides length and bytes, both pointers must be null or both set, so an absent field differs
// from an empty one. The last test reads the byte after the end of `a`, the plug-in's buffer, and
// wants a NUL there; it is not counted in the length.
bool sameBuffer(const Buffer &a, const Buffer &b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length) == 0) &&
           (a.data == nullptr) == (b.data == nullptr) && (a.data == nullptr || a.data[a.length] == 0);
}

// The arrays end with a null pointer, and the loop runs until both have ended. With 2 pairs
// against 3, a[2] is null while b[2] is not, and the lists differ. Use it on converted lists only,
// as the elements are read as ConvertedPair.
bool sameList(PairList a, PairList b) {
    if ((a == nullptr) != (b == nullptr)) return false;
    for (size_t j = 0; a != nullptr && (a[j] != nullptr || b[j] != nullptr); ++j) {
        if (a[j] == nullptr || b[j] == nullptr) return false;
        const auto *x = reinterpret_cast<const ConvertedPair *>(a[j]);
        const auto *y = reinterpret_cast<const ConvertedPair *>(b[j]);
        if (!sameBuffer(x->name, y->name) || !sameBuffer(x->value, y->value) ||
            x->valueConverted != y->valueConverted)
            return false;
    }
    return true;
}

// Untimed, once per input: the floor gives the plug-in's output and result.
bool floorAgrees(const Plugin &plugin, const Input &in, bool decoding) {
    Entity *ours = nullptr, *lean = nullptr;
    const int32_t result = (decoding ? plugin.convertTo : plugin.convertFrom)(in.entity, &ours, nullptr, nullptr);
    const int32_t leanResult = (decoding ? floor::decode : floor::encode)(in.entity, &lean);
    // The comparisons below are chained with &&, so once this is false neither output is
    // dereferenced.
    bool same = result == leanResult && ours != nullptr && lean != nullptr;
    for (auto field : {&Entity::buffer, &Entity::requestBody, &Entity::responseBody,
                       &Entity::searchPath, &Entity::requestHeadersBlock,
                       &Entity::responseHeadersBlock})
        same = same && sameBuffer(ours->*field, lean->*field);
    for (auto list : {&Entity::requestHeaders, &Entity::requestCookies, &Entity::responseHeaders})
        same = same && sameList(ours->*list, lean->*list);
    // Each block goes back to the library that allocated it.
    plugin.release(ours);
    floor::release(lean);
    return same;
}

// The bare engine cost: one libcurl call and one free per field, without an Entity, a format check
// or a copy into a common block. A null result aborts, so that a failed call cannot pass for a
// fast one.
void rawCurl(const Input &in, bool decoding, size_t times) {
    for (size_t i = 0; i < times; ++i) {
        for (std::string_view field : in.fields) {
            const int length = static_cast<int>(field.size());
            int produced = 0;
            char *converted = decoding ? curl_easy_unescape(nullptr, field.data(), length, &produced)
                                       : curl_easy_escape(nullptr, field.data(), length);
            if (converted == nullptr) std::abort();
            curl_free(converted);
        }
    }
}

void runFloor(benchmark::State &state, std::string which, bool decoding) {
    const Input in = inputFor(which, decoding);
    Entity *out = nullptr;
    // The result code that each timed plug-in and floor call must repeat. One untimed run of the
    // floor supplies it, and floorAgrees then holds every plug-in to the same code.
    const int32_t expected = (decoding ? floor::decode : floor::encode)(in.entity, &out);
    floor::release(out);
    for (const Plugin &p : plugins()) {
        if (!floorAgrees(p, in, decoding)) {
            state.SkipWithError(("the floor and " + p.name + " differ").c_str());
            return;
        }
    }
    std::vector<Contender> contenders;
    for (const Plugin &p : plugins()) {
        const Convert convert = decoding ? p.convertTo : p.convertFrom;
        const Release release = p.release;
        // Copies the function pointers and the Input; the Entity itself is still shared, and each
        // call only reads it through a const pointer.
        contenders.push_back({p.name, [=](size_t times) {
                                  for (size_t i = 0; i < times; ++i) {
                                      Entity *e = nullptr;
                                      if (convert(in.entity, &e, nullptr, nullptr) != expected) std::abort();
                                      release(e);
                                  }
                              }});
    }
    const auto leanConvert = decoding ? floor::decode : floor::encode;
    contenders.push_back({"floor", [=](size_t times) {
                              for (size_t i = 0; i < times; ++i) {
                                  Entity *e = nullptr;
                                  if (leanConvert(in.entity, &e) != expected) std::abort();
                                  floor::release(e);
                              }
                          }});
    // Capturing by reference is enough here, as runContest finishes before `in` goes out of scope.
    contenders.push_back({"libcurl", [&](size_t times) { rawCurl(in, decoding, times); }});
    // One field is little work, so it is repeated 1024 times a turn. The 48 header pairs hold 96
    // names and values, so 64 repeats already make 6144 field conversions.
    runContest(state, contenders, which == "field64" ? 1024 : 64);
    auto ns = [&](const std::string &name) { return state.counters[name + "_ns"].value; };
    // The stock ratio is first contender over second, which with two plug-ins would compare those
    // two. Named ratios replace it: 300 ns for the floor and 200 ns for libcurl give
    // floor_over_libcurl 1.5, and above 1 means slower than the divisor.
    state.counters.erase("ratio");
    state.counters["floor_over_libcurl"] = ns("floor") / ns("libcurl");
    for (const Plugin &p : plugins()) {
        state.counters[p.name + "_over_floor"] = ns(p.name) / ns("floor");
        state.counters[p.name + "_over_libcurl"] = ns(p.name) / ns("libcurl");
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char **argv) {
    // Starts with argv[0], which Google Benchmark expects, and collects what is not a --plugin
    // option.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.rfind("--plugin=", 0) == 0) {
            const std::string named(arg.substr(9));
            // Only the first '=' splits, so a path may hold more of them: "o3=/tmp/a=b.so" gives
            // the name "o3" and the path "/tmp/a=b.so".
            const size_t eq = named.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "floor_bench: --plugin=NAME=PATH\n");
                return 2;
            }
            bench::plugins().push_back(bench::load(named.substr(0, eq), named.substr(eq + 1)));
        } else {
            rest.push_back(argv[i]);
        }
    }
    // Comes after the whole command line has been read, so the default is loaded only when no
    // plug-in was named.
    if (bench::plugins().empty()) bench::plugins().push_back(bench::load("plugin", DFE_PLUGIN_FILE));
    for (bool decoding : {true, false})
        for (const char *which : {"typical", "short_headers", "field64"})
            benchmark::RegisterBenchmark(
                (std::string("floor/") + which + (decoding ? "/decode" : "/encode")).c_str(),
                bench::runFloor, std::string(which), decoding);
    int count = static_cast<int>(rest.size());
    // Removes the options it knows and lowers count; whatever remains after the program name is
    // reported as an error below.
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
