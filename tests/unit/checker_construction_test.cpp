// The format checker's one-time construction: once under concurrent first
// use, and again after a construction that failed. The escaper is replaced
// in this program so that it can be made to give nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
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
    return realEscape()(handle, text, length);
}

namespace {

size_t countLines(const std::vector<std::string> &lines, const std::string &wanted) {
    size_t n = 0;
    for (const std::string &line : lines) n += line == wanted;
    return n;
}

const char kCtorStart[] = "(Urlencoding) UrlEncodingFormatChecker ctor: start.\n";

// The checker's tables hold the one rule, so an escaper whose tokens do not
// agree with it leaves the checker unbuilt, and decoding answers 16.
TEST(CheckerConstruction, AnEscaperOffTheRuleLeavesTheCheckerUnbuilt) {
    sevenEscaped = true;
    EXPECT_THROW(dfe::UrlEncodingFormatChecker::getInstance(), dfe::CheckerConstructionError);
    Buffer in = bufferOf("a"), out{nullptr, 0};
    EXPECT_EQ(dfe::decodeBuffer(&in, &out, DFE_KIND_BUFFER, nullptr, nullptr),
              DFE_FAULT_ENGINE_FAILED);
    EXPECT_EQ(out.data, nullptr);
    sevenEscaped = false;
}

// Both cases need the checker unbuilt, so they run in that order in one test.
TEST(CheckerConstruction, AFailedBuildIsRetriedAndConcurrentFirstUseBuildsOnce) {
    setLoggerCallback(LogCapture::logger);
    LogCapture::take();

    escapesUntilFailure = 100;  // the escape of byte 100 gives nothing
    EXPECT_THROW(dfe::UrlEncodingFormatChecker::getInstance(), dfe::CheckerConstructionError);
    escapesUntilFailure = 0;
    Buffer in = bufferOf("a"), out{nullptr, 0};
    EXPECT_EQ(dfe::decodeBuffer(&in, &out, DFE_KIND_BUFFER, nullptr, nullptr),
              DFE_FAULT_ENGINE_FAILED);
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
            if (dfe::decodeBuffer(&input, &output, DFE_KIND_BUFFER, nullptr, nullptr) ==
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

}  // namespace
