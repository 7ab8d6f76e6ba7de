// Running out of memory at every single allocation of one convertTo, one
// convertFrom and one setExtensionSettings: the n-th allocation fails, for
// every n the call reaches, a field's own block and the memory of a '+'
// expansion included. Whatever fails, the call returns, leaks nothing,
// hands out an Entity that release accepts (or null), and says with a fault
// bit wherever it dropped data: a Buffer field's own, 1 for a list name, and
// valueConverted 0 for a list value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/custom_settings_holder_test_access.h"
#include "host_config.h"
#include "interface/entity_transform.h"
#include "support/alloc_failure.h"
#include "support/entity_builder.h"
#include "support/plugin_library.h"
#include "support/settings_files.h"
#include "urlencoding/url_codec.h"
#include "urlencoding/url_encoding_format_checker.h"

using namespace testing_support;

namespace {

// A bound no single call comes near; reaching it means a call never ends.
constexpr size_t kMostAllocations = 200000;

// Neither allocates, so the test adds nothing to what is counted.
void quietLogger(int32_t, const char *module, const char *message) {
    if (std::strlen(module) == 0 || std::strlen(message) == 0) std::abort();
}
struct YesReporter : ConversionReporter {
    bool shouldReport(int32_t) override { return true; }
};
// Remembers the last results it was asked about, without allocating.
struct QuietRecorder : ConversionReporter {
    bool shouldReport(int32_t result) override {
        if (count < sizeof asked / sizeof asked[0]) asked[count++] = result;
        return false;
    }
    int32_t asked[8] = {};
    size_t count = 0;
};

// Runs attempt(n) with the n-th allocation failing, for n = 1, 2, ... until
// a run asks for fewer than n allocations: that run met no failure at all.
template <typename Attempt>
size_t sweepAllocations(Attempt attempt) {
    for (size_t n = 1; n < kMostAllocations; ++n) {
        if (attempt(n) < n) return n - 1;
    }
    ADD_FAILURE() << "a single call asked for " << kMostAllocations << " allocations";
    return kMostAllocations;
}

// --- conversions ---------------------------------------------------------

struct PairShot {
    std::optional<std::string> name, value;
    uint8_t valueConverted;
};
using ListShot = std::optional<std::vector<PairShot>>;

// What an output Entity holds, read after the failure is disarmed.
struct EntityShot {
    std::map<int32_t, std::optional<std::string>> buffers;  // by kind
    std::map<int32_t, ListShot> lists;                      // by kind
    bool spareListNull;
};

// An output Buffer is empty, or length bytes and a NUL.
std::optional<std::string> shotOf(const Buffer &b, const std::string &where) {
    if (b.data == nullptr) {
        EXPECT_EQ(b.length, 0u) << where;
        return std::nullopt;
    }
    EXPECT_EQ(b.data[b.length], 0) << where;
    return textOf(b);
}

ListShot shotOf(PairList list, const std::string &where) {
    if (list == nullptr) return std::nullopt;
    EXPECT_NE(list[0], nullptr) << where << ": an empty array is never handed out";
    std::vector<PairShot> pairs;
    for (size_t j = 0; list[j] != nullptr; ++j) {
        const ConvertedPair &p = convertedAt(list, j);
        pairs.push_back({shotOf(p.name, where), shotOf(p.value, where), p.valueConverted});
        EXPECT_EQ(p.valueConverted, p.value.data != nullptr ? 1 : 0) << where;
    }
    return pairs;
}

EntityShot shotOf(const Entity &e, const std::string &where) {
    EntityShot shot;
    for (const auto &f : kBufferFields) shot.buffers[f.second] = shotOf(e.*f.first, where);
    for (const auto &f : kListFields) shot.lists[f.second] = shotOf(e.*f.first, where);
    shot.spareListNull = e.spareList == nullptr;
    return shot;
}

bool samePair(const PairShot &a, const PairShot &b) {
    return a.name == b.name && a.value == b.value && a.valueConverted == b.valueConverted;
}

bool sameList(const ListShot &a, const ListShot &b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (size_t j = 0; j < a->size(); ++j)
        if (!samePair((*a)[j], (*b)[j])) return false;
    return true;
}

constexpr int32_t kLostData = DFE_FAULT_INSUFFICIENT_MEMORY | DFE_FAULT_ENGINE_FAILED;
constexpr int32_t kLostInList = kLostData | DFE_FAULT_CONVERSION_FAILED;

// Every element is kept, each name and value the full one or lost, never
// altered; answers whether a name was lost.
bool expectPartOfList(const std::vector<PairShot> &got, const std::vector<PairShot> &full,
                      const std::string &where) {
    EXPECT_EQ(got.size(), full.size()) << where;
    bool nameLost = false;
    for (size_t j = 0; j < got.size() && j < full.size(); ++j) {
        if (got[j].name) {
            EXPECT_EQ(got[j].name, full[j].name) << where;
        }
        if (got[j].value) {
            EXPECT_EQ(got[j].value, full[j].value) << where;
        }
        nameLost |= got[j].name != full[j].name;
    }
    return nameLost;
}

// Against the run that met no failure: a field is either as it was then, or
// empty with its kind bit gone and a fault bit that tells data was lost.
void expectNothingLostSilently(int32_t result, const EntityShot &got, int32_t fullResult,
                               const EntityShot &full, const std::string &where) {
    EXPECT_EQ(result & ~(fullResult | kLostInList), 0) << where << ": result " << result;
    EXPECT_TRUE(got.spareListNull) << where;
    for (const auto &f : kBufferFields) {
        const int32_t kind = f.second;
        if (got.buffers.at(kind) == full.buffers.at(kind)) {
            EXPECT_EQ(result & kind, fullResult & kind) << where << ", kind " << kind;
            continue;
        }
        EXPECT_FALSE(got.buffers.at(kind).has_value()) << where << ", kind " << kind;
        EXPECT_EQ(result & kind, 0) << where << ", kind " << kind;
        EXPECT_NE(result & kLostData, 0) << where << ", kind " << kind;
    }
    for (const auto &f : kListFields) {
        const int32_t kind = f.second;
        const ListShot &list = got.lists.at(kind);
        if (sameList(list, full.lists.at(kind))) {
            EXPECT_EQ(result & kind, fullResult & kind) << where << ", list " << kind;
            continue;
        }
        // The records live in the Entity's own block: all there or no Entity.
        ASSERT_TRUE(list.has_value()) << where << ", list " << kind;
        if (expectPartOfList(*list, *full.lists.at(kind), where)) {
            EXPECT_EQ(result & kind, 0) << where << ", list " << kind;
            EXPECT_NE(result & DFE_FAULT_CONVERSION_FAILED, 0) << where << ", list " << kind;
        } else {  // values alone lost: valueConverted says so, the result does not
            EXPECT_EQ(result & kind, fullResult & kind) << where << ", list " << kind;
        }
    }
}

using Conversion = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);

// Outputs of more than 64 KiB take a block of their own, both ways.
std::string ownBlockText() { return std::string(70000, 'o') + "%21"; }
// A piece of more than 4 KiB with '+' in it expands in memory of its own.
std::string longPlusText() {
    std::string text;
    while (text.size() < 2000) text += "+q%3Da+b";
    return text;
}
using Release = void (*)(Entity *);

// Every field and list holds data that converts both ways; a value that is
// not URL-encoded and a decode that ends at a NUL are there too, a field
// whose output takes a block of its own and one long enough with '+' that
// its expansion takes memory of its own.
class ConversionUnderFailure : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string longText(300, 'x');
        in.set(&Entity::buffer, "a+b%21")
            .set(&Entity::requestBody, "field%3Dvalue+with+blanks%26more%2C+and+more+" + longText)
            .set(&Entity::responseBody, "caf%C3%A9" + ownBlockText())
            .set(&Entity::searchPath, "%2Fpath%2Fto%2Fresource" + longPlusText())
            .set(&Entity::requestHeadersBlock, "Host%3A+example%0D%0A")
            .set(&Entity::responseHeadersBlock, "a%00b")
            .setList(&Entity::requestHeaders, {{"Content-Type", "text/html"}, {"Accept", "a%2Fb"}})
            .setList(&Entity::requestCookies, {{"session", "abc%3D"}, {"theme", longText}})
            .setList(&Entity::responseHeaders, {{"Set-Cookie", "id%3D42"}});
        setLoggerCallback(quietLogger);
    }
    void TearDown() override { setLoggerCallback(nullptr); }

    struct Run {
        int32_t result;
        std::optional<EntityShot> shot;  // none: null was stored
        size_t asked;
    };

    Run convertFailingAt(Conversion convert, size_t n, Release free = release) {
        Entity untouched;
        Entity *out = &untouched;
        YesReporter reporter;
        alloc_failure::arm(n);
        int32_t result = convert(in.get(), &out, nullptr, &reporter);
        size_t asked = alloc_failure::disarm();
        Run run{result, std::nullopt, asked};
        // Every call stores something: the Entity, or null without memory.
        EXPECT_NE(out, &untouched) << "n = " << n;
        if (out == nullptr || out == &untouched) return run;
        run.shot = shotOf(*out, "n = " + std::to_string(n));
        free(out);
        return run;
    }

    void expectAccountedFor(const Run &run, const Run &full, size_t n) {
        std::string where = "n = " + std::to_string(n);
        if (!run.shot) {
            EXPECT_EQ(run.result, DFE_FAULT_INSUFFICIENT_MEMORY) << where;
            return;
        }
        expectNothingLostSilently(run.result, *run.shot, full.result, *full.shot, where);
    }

    // Runs each n twice: once counting blocks around nothing but the call
    // and release, once reading what the call handed out.
    void sweep(Conversion convert) {
        Run full = convertFailingAt(convert, 0);
        ASSERT_TRUE(full.shot);
        size_t reached = sweepAllocations([&](size_t n) {
            long before = alloc_failure::liveBlocks();
            Entity *out = nullptr;
            YesReporter reporter;
            alloc_failure::arm(n);
            convert(in.get(), &out, nullptr, &reporter);
            size_t asked = alloc_failure::disarm();
            release(out);
            EXPECT_EQ(alloc_failure::liveBlocks(), before) << "leak at n = " << n;
            expectAccountedFor(convertFailingAt(convert, n), full, n);
            return asked;
        });
        EXPECT_GT(reached, 20u);
    }

    EntityBuilder in;
};

TEST_F(ConversionUnderFailure, ConvertToWhileTheCheckerIsFirstBuilt) {
    // Each run loads the plug-in afresh, so the first decode builds the
    // checker and its construction fails at every step in turn. What a
    // built checker keeps is no leak, and unloading frees it, so blocks are
    // not counted here: the leak checker sees what unloading left.
    auto runLoaded = [this](size_t n) {
        PluginLibrary plugin;
        plugin.setLoggerCallback(quietLogger);
        return convertFailingAt(plugin.convertTo, n, plugin.release);
    };
    std::vector<Run> runs;
    sweepAllocations([&](size_t n) {
        runs.push_back(runLoaded(n));
        return runs.back().asked;
    });
    Run full = runLoaded(0);
    ASSERT_TRUE(full.shot);
    ASSERT_GT(runs.size(), 512u) << "the checker's construction was not reached";
    for (size_t n = 1; n <= runs.size(); ++n) expectAccountedFor(runs[n - 1], full, n);

    // The output block is the first allocation, the construction's follow:
    // a failure there that stops it (one of a trace line's does not) is a
    // memory failure of the field that built it, and the next field builds
    // the checker again.
    size_t construction = 0;
    {
        PluginLibrary plugin;
        plugin.setLoggerCallback(quietLogger);
        alloc_failure::arm(0);
        plugin.perProcessInit();
        construction = alloc_failure::disarm() - 2;  // less perProcessInit's two trace lines
    }
    ASSERT_GT(construction, 512u);
    ASSERT_GT(runs.size(), construction + 1);
    size_t stopped = 0;
    for (size_t n = 2; n <= construction + 1; ++n) {
        const Run &run = runs[n - 1];
        ASSERT_TRUE(run.shot) << "n = " << n;
        if (run.shot->buffers.at(DFE_KIND_BUFFER).has_value()) continue;
        ++stopped;
        EXPECT_EQ(run.result, (full.result & ~DFE_KIND_BUFFER) | DFE_FAULT_INSUFFICIENT_MEMORY)
            << "n = " << n;
    }
    EXPECT_GT(stopped, 256u);  // an escape and an insert per byte value at least
}

TEST_F(ConversionUnderFailure, ConvertTo) { sweep(convertTo); }

TEST_F(ConversionUnderFailure, ConvertFrom) { sweep(convertFrom); }

// Small chunks: many calls into libcurl, and failures between them. A
// field either converts whole or answers 16 or 32 with nothing handed out.
TEST_F(ConversionUnderFailure, FieldsInSmallChunks) {
    using Converter = int32_t (*)(const Buffer *, Buffer *, int32_t, dfe::FieldMemory &, size_t);
    dfe::UrlEncodingFormatChecker::getInstance();  // what it keeps is no leak
    const int32_t kind = DFE_KIND_REQUEST_BODY;
    size_t mostReached = 0;
    for (Buffer Entity::*field : {&Entity::buffer, &Entity::requestBody, &Entity::searchPath,
                                  &Entity::requestHeadersBlock}) {
        const Buffer input = in.get()->*field;
        for (Converter convert : {dfe::decodeBuffer, dfe::encodeBuffer}) {
            Buffer full{nullptr, 0};
            {
                dfe::OwnBlocks memory;
                ASSERT_EQ(convert(&input, &full, kind, memory, 16), kind);
            }
            const std::string expected = textOf(full);
            std::free(full.data);
            size_t reached = sweepAllocations([&](size_t n) {
                long before = alloc_failure::liveBlocks();
                Buffer out{nullptr, 0};
                alloc_failure::arm(n);
                int32_t result = 0;
                {
                    dfe::OwnBlocks memory;
                    result = convert(&input, &out, kind, memory, 16);
                }
                size_t asked = alloc_failure::disarm();
                if (result == kind) {
                    EXPECT_EQ(textOf(out), expected) << "n = " << n;
                } else {
                    EXPECT_TRUE(result == DFE_FAULT_INSUFFICIENT_MEMORY ||
                                result == DFE_FAULT_ENGINE_FAILED)
                        << "n = " << n << ": " << result;
                    EXPECT_EQ(out.data, nullptr) << "n = " << n;
                }
                std::free(out.data);
                EXPECT_EQ(alloc_failure::liveBlocks(), before) << "leak at n = " << n;
                return asked;
            });
            mostReached = std::max(mostReached, reached);
        }
    }
    EXPECT_GT(mostReached, 20u);  // the long body takes many calls
}

// The two allocations a conversion makes beside the one block and libcurl's
// own: the block of a large output and the memory of a long '+' expansion.
// Failing either answers 32 for that field alone, which is left empty.
TEST(FieldMemoryUnderFailure, AFieldsOwnBlockAndThePlusExpansionAnswer32) {
    struct Case {
        Conversion convert;
        std::string body;
    };
    const Case cases[] = {{convertTo, ownBlockText()},
                          {convertFrom, ownBlockText()},
                          {convertTo, longPlusText()}};
    dfe::UrlEncodingFormatChecker::getInstance();
    for (const Case &c : cases) {
        EntityBuilder in;
        in.set(&Entity::requestBody, c.body).set(&Entity::searchPath, "a%2Fb");
        bool memoryFailed = false;
        sweepAllocations([&](size_t n) {
            Entity *out = nullptr;
            alloc_failure::arm(n);
            const int32_t result = c.convert(in.get(), &out, nullptr, nullptr);
            const size_t asked = alloc_failure::disarm();
            if (out != nullptr && (result & DFE_FAULT_INSUFFICIENT_MEMORY) != 0) {
                memoryFailed = true;
                EXPECT_EQ(result, DFE_KIND_SEARCH_PATH | DFE_FAULT_INSUFFICIENT_MEMORY |
                                      DFE_FAULT_EMPTY_ENTITY_FIELD)
                    << "n = " << n;
                EXPECT_EQ(out->requestBody.data, nullptr);
                EXPECT_EQ(out->requestBody.length, 0u);
            }
            release(out);
            return asked;
        });
        EXPECT_TRUE(memoryFailed) << c.body.size() << " bytes: no run failed in the field's memory";
    }
}

TEST_F(ConversionUnderFailure, AllocationsAreReallyCountedAndFailed) {
    setLoggerCallback(nullptr);  // then the output Entity is the first allocation
    alloc_failure::arm(0);
    Entity *out = nullptr;
    convertFrom(in.get(), &out, nullptr, nullptr);
    EXPECT_GT(alloc_failure::disarm(), 20u);
    release(out);

    // Without the one block the call answers 32 and stores null, so a host
    // that releases what its pointer holds releases nothing stale.
    Entity stale{};
    out = &stale;
    alloc_failure::arm(1);
    EXPECT_EQ(convertFrom(in.get(), &out, nullptr, nullptr), DFE_FAULT_INSUFFICIENT_MEMORY);
    alloc_failure::disarm();
    EXPECT_EQ(out, nullptr);
    out = &stale;
    alloc_failure::arm(1);
    EXPECT_EQ(convertTo(in.get(), &out, nullptr, nullptr), DFE_FAULT_INSUFFICIENT_MEMORY);
    alloc_failure::disarm();
    EXPECT_EQ(out, nullptr);
}

// The memory of a '+' expansion is kept from one field to the next: when it
// could not be had for one field, the next asks again and converts whole.
TEST(FieldMemoryUnderFailure, AFailedExpansionLeavesTheNextFieldsWhole) {
    EntityBuilder in;
    in.set(&Entity::requestBody, longPlusText()).set(&Entity::searchPath, longPlusText());
    dfe::UrlEncodingFormatChecker::getInstance();
    bool memoryFailed = false;
    sweepAllocations([&](size_t n) {
        Entity *out = nullptr;
        alloc_failure::arm(n);
        const int32_t result = convertTo(in.get(), &out, nullptr, nullptr);
        const size_t asked = alloc_failure::disarm();
        if (out != nullptr && (result & DFE_FAULT_INSUFFICIENT_MEMORY) != 0) {
            memoryFailed = true;
            const bool bodyLost = out->requestBody.data == nullptr;
            const bool pathLost = out->searchPath.data == nullptr;
            EXPECT_NE(bodyLost, pathLost) << "n = " << n << ": one failure lost two fields";
            EXPECT_EQ(result & (DFE_KIND_REQUEST_BODY | DFE_KIND_SEARCH_PATH),
                      bodyLost ? DFE_KIND_SEARCH_PATH : DFE_KIND_REQUEST_BODY)
                << "n = " << n;
        }
        release(out);
        return asked;
    });
    EXPECT_TRUE(memoryFailed) << "no run failed in an expansion's memory";
}

// The codec gives nothing (16) only when libcurl ran out of memory. A value
// it dropped shows in valueConverted and to the reporter; the list result
// stays the list's kind, since its name converted.
TEST(ListUnderFailure, AValueTheCodecDroppedLeavesTheListResultAlone) {
    EntityBuilder in;
    in.setList(&Entity::requestCookies, {{"name", "value"}});
    bool valueDropped = false;
    sweepAllocations([&](size_t n) {
        Entity *out = nullptr;
        QuietRecorder reporter;
        alloc_failure::arm(n);
        int32_t result = convertFrom(in.get(), &out, nullptr, &reporter);
        size_t asked = alloc_failure::disarm();
        if (out != nullptr && out->requestCookies != nullptr) {
            const ConvertedPair &pair = convertedAt(out->requestCookies, 0);
            if (pair.name.data != nullptr && pair.value.data == nullptr) {
                valueDropped = true;
                EXPECT_EQ(textOf(pair.name), "name");
                EXPECT_EQ(pair.valueConverted, 0);
                EXPECT_EQ(result, DFE_KIND_REQUEST_COOKIES | DFE_FAULT_EMPTY_ENTITY_FIELD)
                    << "n = " << n;
                // Six empty Buffers, then the name and the value.
                EXPECT_EQ(reporter.count, 8u);
                EXPECT_EQ(reporter.asked[6], DFE_KIND_REQUEST_COOKIES);
                EXPECT_EQ(reporter.asked[7], DFE_FAULT_ENGINE_FAILED);
            }
        }
        release(out);
        return asked;
    });
    EXPECT_TRUE(valueDropped) << "no run failed inside the value's escape alone";
}

// When the one block of an output cannot be had and it would hold many
// converted bytes, every field takes a block of its own instead: the call
// still converts everything, and release frees those blocks too.
TEST(BlockUnderFailure, ManyConvertedBytesGoFieldByField) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (int i = 0; i < 100; ++i)
        headers.push_back({"X-Header-" + std::to_string(i), std::string(1000, 'v')});
    EntityBuilder in;
    in.set(&Entity::requestBody, std::string(200000, 'b'))
        .set(&Entity::searchPath, "q%3Da+b")
        .setList(&Entity::requestHeaders, headers);
    dfe::UrlEncodingFormatChecker::getInstance();  // what it keeps is no leak
    for (Conversion convert : {convertTo, convertFrom}) {
        Entity *full = nullptr;
        const int32_t fullResult = convert(in.get(), &full, nullptr, nullptr);
        const EntityShot expected = shotOf(*full, "whole");
        release(full);

        long before = alloc_failure::liveBlocks();
        Entity *out = nullptr;
        alloc_failure::arm(1);  // the one block
        const int32_t result = convert(in.get(), &out, nullptr, nullptr);
        alloc_failure::disarm();
        EXPECT_EQ(result, fullResult);
        ASSERT_NE(out, nullptr);
        {
            const EntityShot got = shotOf(*out, "apart");
            EXPECT_EQ(got.buffers, expected.buffers);
            for (const auto &f : kListFields)
                EXPECT_TRUE(sameList(got.lists.at(f.second), expected.lists.at(f.second)));
        }
        release(out);
        EXPECT_EQ(alloc_failure::liveBlocks(), before);
    }
}

// Up to 64 KiB of converted bytes a failed block means memory is gone: 32
// and null. One byte more and the fields are tried in blocks of their own.
TEST(BlockUnderFailure, TheRetryApartStartsAbove64KiBOfConvertedBytes) {
    dfe::UrlEncodingFormatChecker::getInstance();
    const std::string body(65535, 'b');  // 65536 bytes with its NUL
    for (bool oneByteMore : {false, true}) {
        EntityBuilder in;
        in.set(&Entity::requestBody, body);
        if (oneByteMore) in.set(&Entity::searchPath, "a");
        Entity *out = nullptr;
        alloc_failure::arm(1);  // the one block
        const int32_t result = convertTo(in.get(), &out, nullptr, nullptr);
        alloc_failure::disarm();
        if (!oneByteMore) {
            EXPECT_EQ(result, DFE_FAULT_INSUFFICIENT_MEMORY);
            EXPECT_EQ(out, nullptr);
            continue;
        }
        EXPECT_EQ(result,
                  DFE_KIND_REQUEST_BODY | DFE_KIND_SEARCH_PATH | DFE_FAULT_EMPTY_ENTITY_FIELD);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(textOf(out->requestBody), body);
        release(out);
    }
}

// --- settings ------------------------------------------------------------

// A section whose walk could not start would be skipped, and the load would
// still count as complete: starting one must not need memory.
TEST(SettingsPlatformUnderFailure, WalkingASectionNeedsNoMemory) {
    ConfigurationDir config;
    const std::string path = config.write("walk.ini", "[only]\nname = value\n");
    Config *configuration = new_config();
    ASSERT_EQ(config_add_ini_file_source(configuration, path.c_str()), CONFIG_OK);
    ConfigSource *source = config_get_source(configuration, path.c_str());
    ConfigSourceEnumeration *sections = configsource_enumerate_elements(source);
    ConfigSection *section = configsource_get_next(source, sections);
    ASSERT_NE(section, nullptr);

    alloc_failure::arm(1);
    ConfigSectionEnumeration *attribs = configsection_enumerate_elements(section);
    EXPECT_EQ(alloc_failure::disarm(), 0u);
    ASSERT_NE(attribs, nullptr);
    EXPECT_STREQ(configattrib_get_name(configsection_get_next(section, attribs)), "name");
    configsection_enumerate_elements_free(section, attribs);
    configsource_enumerate_elements_free(source, sections);
    delete_config(configuration);
}

// Every run writes new values for the same names, so which run stored a
// value can be told; values are long enough to take blocks of their own.
class SettingsUnderFailure : public ::testing::Test {
protected:
    void SetUp() override { setLoggerCallback(quietLogger); }
    void TearDown() override { setLoggerCallback(nullptr); }

    static std::string valueOf(const std::string &name, const std::string &section, size_t n) {
        char number[16];
        std::snprintf(number, sizeof number, "%08zu", n);
        return name + "-from-" + section + "-in-run-" + number + "-padding-padding";
    }

    // "shared" is set in two sections: the second one's value is final.
    std::string fileFor(size_t n) {
        std::string text;
        for (const char *section : {"first", "second"}) {
            text += std::string("[") + section + "]\n";
            for (const char *name : {"alpha", "beta", "shared"}) {
                if (std::string(section) == "second" && std::string(name) != "shared") continue;
                std::string value = valueOf(name, section, n);
                stored[name].insert(value);
                text += std::string(name) + " = " + value + "\n";
            }
        }
        text += "[third]\ngamma = " + valueOf("gamma", "third", n) + "\n";
        stored["gamma"].insert(valueOf("gamma", "third", n));
        return text;
    }

    std::map<std::string, std::string> finalValues(size_t n) const {
        return {{"alpha", valueOf("alpha", "first", n)},
                {"beta", valueOf("beta", "first", n)},
                {"shared", valueOf("shared", "second", n)},
                {"gamma", valueOf("gamma", "third", n)}};
    }

    // A load that stopped short says so: only a completed one reaches state
    // 2, and no pair is ever half stored or taken from nowhere.
    void expectLoadAccountedFor(size_t n) {
        using Access = dfe::CustomSettingsHolderTestAccess;
        const auto &holder = dfe::CustomSettingsHolder::getInstance();
        const std::string where = "n = " + std::to_string(n);
        for (const auto &pair : Access::settings(holder)) {
            ASSERT_TRUE(stored.count(pair.first)) << where << ": name " << pair.first;
            EXPECT_TRUE(stored.at(pair.first).count(pair.second)) << where << ": " << pair.second;
        }
        if (Access::state(holder) == dfe::CustomSettingsHolder::kStateLoaded) {
            EXPECT_EQ(Access::settings(holder), finalValues(n))
                << where << ": state 2 but data lost";
        } else {
            EXPECT_EQ(Access::state(holder), dfe::CustomSettingsHolder::kStateLoading) << where;
        }
    }

    ConfigurationDir config;
    std::map<std::string, std::set<std::string>> stored;
};

TEST_F(SettingsUnderFailure, SetExtensionSettings) {
    setConfigurationDir(config.path().c_str());
    config.write("failing.ini", fileFor(0));
    setExtensionSettings("failing.ini");  // every name in the map from here on
    const auto &holder = dfe::CustomSettingsHolder::getInstance();
    ASSERT_EQ(dfe::CustomSettingsHolderTestAccess::settings(holder), finalValues(0));

    size_t reached = sweepAllocations([&](size_t n) {
        config.write("failing.ini", fileFor(n));
        // A load that finds no file leaves state 0, so a load that stops
        // before it even starts cannot pass for the last one completed.
        setExtensionSettings("absent.ini");
        long before = alloc_failure::liveBlocks();
        alloc_failure::arm(n);
        setExtensionSettings("failing.ini");
        size_t asked = alloc_failure::disarm();
        EXPECT_EQ(alloc_failure::liveBlocks(), before) << "leak at n = " << n;
        expectLoadAccountedFor(n);
        return asked;
    });
    EXPECT_GT(reached, 10u);
}

}  // namespace
