// The format checker's one-time construction: once under concurrent first
// use, and again after a construction that failed; and the encoder under an
// escaper that also escapes "-._~". The escaper is replaced in this program
// so that it can be made to give nothing or to differ.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "support/entity_builder.h"
#include "support/log_capture.h"
#include "urlencoding/url_codec.h"
#include "urlencoding/url_encoding_format_checker.h"

using namespace testing_support;

namespace {

std::atomic<int> escapesUntilFailure{-1};  // -1: never fail
std::atomic<bool> sevenEscaped{false};  // an escaper off the rule: '7' as "%25"
std::atomic<bool> sevenDropped{false};  // an escaper off the rule: '7' as nothing at all
std::atomic<bool> slashAsLetter{false};  // '/' escaped as "%41", a letter's escape
std::atomic<bool> marksEscaped{false};  // "-._~" escaped too, as some libcurl versions do

using EscapeFunction = char *(*)(CURL *, const char *, int);

EscapeFunction realEscape() {
    static EscapeFunction real =
        reinterpret_cast<EscapeFunction>(dlsym(RTLD_NEXT, "curl_easy_escape"));
    return real;
}

}  // namespace

extern "C" char *curl_easy_escape(CURL *handle, const char *text, int length) {
    int left = escapesUntilFailure.load();
    if (left >= 0 && escapesUntilFailure.fetch_sub(1) == 0) return nullptr;
    if (sevenEscaped && length == 1 && text[0] == '7') return realEscape()(handle, "%", 1);
    if (sevenDropped && length == 1 && text[0] == '7') return strdup("");
    if (slashAsLetter && length == 1 && text[0] == '/') return strdup("%41");
    char *escaped = realEscape()(handle, text, length);
    if (!marksEscaped || escaped == nullptr) return escaped;
    std::string marked;
    for (const char *c = escaped; *c != 0; ++c) {
        if (std::strchr("-._~", *c) == nullptr) {
            marked += *c;
        } else {
            char token[4];
            std::snprintf(token, sizeof token, "%%%02X", static_cast<unsigned char>(*c));
            marked += token;
        }
    }
    curl_free(escaped);
    return strdup(marked.c_str());  // curl_free is free() with libcurl's default allocator
}

namespace {

size_t countLines(const std::vector<std::string> &lines, const std::string &wanted) {
    size_t n = 0;
    for (const std::string &line : lines) n += line == wanted;
    return n;
}

int32_t decode(const Buffer *in, Buffer *out) {
    dfe::OwnBlocks memory;
    return dfe::decodeBuffer(in, out, DFE_KIND_BUFFER, memory);
}

const char kCtorStart[] = "(Urlencoding) UrlEncodingFormatChecker ctor: start.\n";

// The checker's tables hold the one rule, so an escaper whose tokens do not
// agree with it leaves the checker unbuilt, and decoding answers 16.
TEST(CheckerConstruction, AnEscaperOffTheRuleLeavesTheCheckerUnbuilt) {
    sevenEscaped = true;
    EXPECT_THROW(dfe::UrlEncodingFormatChecker::getInstance(), dfe::CheckerConstructionError);
    Buffer in = bufferOf("a"), out{nullptr, 0};
    EXPECT_EQ(decode(&in, &out), DFE_FAULT_ENGINE_FAILED);
    EXPECT_EQ(out.data, nullptr);
    sevenEscaped = false;

    // Its single bytes agree with the rule, its escapes do not.
    slashAsLetter = true;
    EXPECT_THROW(dfe::UrlEncodingFormatChecker::getInstance(), dfe::CheckerConstructionError);
    EXPECT_EQ(decode(&in, &out), DFE_FAULT_ENGINE_FAILED);
    slashAsLetter = false;
}

// Both cases need the checker unbuilt, so they run in that order in one test.
TEST(CheckerConstruction, AFailedBuildIsRetriedAndConcurrentFirstUseBuildsOnce) {
    setLoggerCallback(LogCapture::logger);
    LogCapture::take();

    // An escape of one byte that gives nothing means memory ran out: the
    // build fails as such, and the decode that tried it answers 32.
    escapesUntilFailure = 100;  // the escape of byte 100 gives nothing
    EXPECT_THROW(dfe::UrlEncodingFormatChecker::getInstance(), std::bad_alloc);
    escapesUntilFailure = 0;
    Buffer in = bufferOf("a"), out{nullptr, 0};
    EXPECT_EQ(decode(&in, &out), DFE_FAULT_INSUFFICIENT_MEMORY);
    EXPECT_EQ(out.data, nullptr);
    std::vector<std::string> lines = LogCapture::takeMessages();
    EXPECT_EQ(countLines(lines, kCtorStart), 2u);
    // The second attempt failed at its first escape.
    EXPECT_EQ(lines.back(), "(Urlencoding) UrlEncodingFormatChecker ctor: in loop. i = [0].\n");

    escapesUntilFailure = -1;
    std::vector<std::thread> threads;
    std::atomic<int> decoded{0};
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&decoded] {
            Buffer input = bufferOf("a%2Bb"), output{nullptr, 0};
            if (decode(&input, &output) ==
                    DFE_KIND_BUFFER &&
                textOf(output) == "a+b")
                ++decoded;
            std::free(output.data);
        });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(decoded.load(), 16);
    lines = LogCapture::takeMessages();
    EXPECT_EQ(lines.size(), 259u);
    EXPECT_EQ(countLines(lines, kCtorStart), 1u);
    setLoggerCallback(nullptr);
}

// An escaper that also escapes "-._~" gives the same encoding: the marks
// are brought back, in one piece and across chunk edges alike, and an
// escaped '%' followed by "2D" stays as it is.
TEST(EscaperVariants, MarksEscapedByTheEscaperAreRestored) {
    dfe::UrlEncodingFormatChecker::getInstance();
    const std::pair<std::string, std::string> cases[] = {
        {"x-y_z.w~v", "x-y_z.w~v"},
        {"%2D-", "%252D-"},
        {"a b-", "a%20b-"},
        {std::string(70, '~') + "/.", std::string(70, '~') + "%2F."},
    };
    marksEscaped = true;
    for (const auto &[input, expected] : cases) {
        for (size_t chunk : {size_t{4}, dfe::kDefaultCodecChunkSize}) {
            Buffer in = bufferOf(input), out{nullptr, 0};
            dfe::OwnBlocks memory;
            EXPECT_EQ(dfe::encodeBuffer(&in, &out, DFE_KIND_BUFFER, memory, chunk),
                      DFE_KIND_BUFFER)
                << input << ", chunk " << chunk;
            EXPECT_EQ(textOf(out), expected) << input << ", chunk " << chunk;
            EXPECT_EQ(out.data[out.length], 0);
            std::free(out.data);
        }
    }
    marksEscaped = false;
}

// An escaper whose text is not what the rule counts, longer or shorter:
// the field fails with 16 and its output is left as it was; nothing past
// the escaper's text is read.
TEST(EscaperVariants, AnEscapeOfAnotherLengthIsAnEngineFailure) {
    dfe::UrlEncodingFormatChecker::getInstance();
    for (std::atomic<bool> *escaper : {&sevenEscaped, &sevenDropped}) {
        *escaper = true;
        uint8_t held = 0;
        Buffer in = bufferOf("7"), out{&held, 1};
        dfe::OwnBlocks memory;
        EXPECT_EQ(dfe::encodeBuffer(&in, &out, DFE_KIND_BUFFER, memory), DFE_FAULT_ENGINE_FAILED);
        EXPECT_EQ(out.data, &held);
        *escaper = false;
    }
}

}  // namespace
