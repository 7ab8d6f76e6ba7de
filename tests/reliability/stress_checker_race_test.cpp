// Many threads convert at once, racing each other to the first construction
// of the format checker, while another thread keeps swapping the logger
// under them. Each round loads the plug-in afresh, so every round races a
// first construction. Built with ThreadSanitizer, this is the race detector's
// view of the plug-in's concurrency; built without, it still checks that the
// checker is built exactly once and that every conversion comes out right.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/entity_builder.h"
#include "support/plugin_library.h"

using namespace testing_support;

namespace {

constexpr int kThreads = 24;
constexpr int kRounds = 6;
constexpr int kConversionsPerThread = 30;

// Counted by both loggers together, so a swap loses no line.
struct LineCounts {
    std::atomic<int> ctorStart{0}, inLoop{0}, ctorEnd{0}, reports{0}, badModule{0};
};
LineCounts lines;

void countLine(const char *module, const char *message) {
    if (std::strcmp(module, "URL encoding DFE") != 0) ++lines.badModule;
    if (std::strstr(message, "UrlEncodingFormatChecker ctor: start.") != nullptr) ++lines.ctorStart;
    if (std::strstr(message, "UrlEncodingFormatChecker ctor: in loop.") != nullptr) ++lines.inLoop;
    if (std::strstr(message, "UrlEncodingFormatChecker ctor: end.") != nullptr) ++lines.ctorEnd;
    if (std::strncmp(message, "Conversion of ", 14) == 0) ++lines.reports;
}
void firstLogger(int32_t, const char *module, const char *message) { countLine(module, message); }
void secondLogger(int32_t, const char *module, const char *message) { countLine(module, message); }

// Each thread has its own; it asks for a report of every failure, so the
// empty fields are reported and logging runs on every thread too.
struct FailureReporter : ConversionReporter {
    bool shouldReport(int32_t result) override { return (result & DFE_FAULT_MASK) != 0; }
};

constexpr int32_t kConvertedKinds =
    DFE_KIND_REQUEST_BODY | DFE_KIND_SEARCH_PATH | DFE_KIND_REQUEST_COOKIES;

struct Direction {
    std::string body, path, cookieName, cookieValue;
};
const Direction kDecoded{"a b!", "/x/y", "id", "42"};
const Direction kEncoded{"a%2Bb%2521", "%252Fx%252Fy", "id", "42"};

bool outputIs(const Entity &out, const Direction &expected) {
    return textOf(out.requestBody) == expected.body && textOf(out.searchPath) == expected.path &&
           out.requestCookies != nullptr &&
           textOf(convertedAt(out.requestCookies, 0).name) == expected.cookieName &&
           textOf(convertedAt(out.requestCookies, 0).value) == expected.cookieValue &&
           out.requestCookies[1] == nullptr;
}

class RacingRound {
public:
    explicit RacingRound(PluginLibrary &plugin) : plugin_(plugin) {
        in_.set(&Entity::requestBody, "a+b%21")
            .set(&Entity::searchPath, "%2Fx%2Fy")
            .setList(&Entity::requestCookies, {{"id", "42"}});
    }

    // Answers the number of conversions that came out wrong.
    int run() {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back([this, t] { convertMany(t); });
        std::thread swapper([this] { swapLoggers(); });
        go_ = true;
        for (auto &thread : threads) thread.join();
        done_ = true;
        swapper.join();
        return wrong_;
    }

private:
    void convertMany(int thread) {
        FailureReporter reporter;
        while (!go_) std::this_thread::yield();
        // Some threads reach the checker through perProcessInit instead.
        if (thread % 4 == 0 && plugin_.perProcessInit() != 0) ++wrong_;
        for (int i = 0; i < kConversionsPerThread; ++i) {
            bool decode = (thread + i) % 2 == 0;
            Entity *out = nullptr;
            int32_t result = (decode ? plugin_.convertTo : plugin_.convertFrom)(in_.get(), &out,
                                                                                nullptr, &reporter);
            if (result != (kConvertedKinds | DFE_FAULT_EMPTY_ENTITY_FIELD) ||
                !outputIs(*out, decode ? kDecoded : kEncoded))
                ++wrong_;
            plugin_.release(out);
        }
    }

    void swapLoggers() {
        while (!go_) std::this_thread::yield();
        while (!done_) {
            plugin_.setLoggerCallback(secondLogger);
            plugin_.setLoggerCallback(firstLogger);
        }
    }

    PluginLibrary &plugin_;
    EntityBuilder in_;
    std::atomic<bool> go_{false}, done_{false};
    std::atomic<int> wrong_{0};
};

TEST(StressChecker, ThreadsRaceTheFirstConstructionWhileTheLoggerIsSwapped) {
    for (int round = 0; round < kRounds; ++round) {
        lines.ctorStart = lines.inLoop = lines.ctorEnd = lines.reports = lines.badModule = 0;
        PluginLibrary plugin;  // a fresh load: no checker yet
        plugin.setLoggerCallback(firstLogger);
        EXPECT_EQ(RacingRound(plugin).run(), 0) << "round " << round;

        EXPECT_EQ(lines.ctorStart, 1) << "round " << round << ": built more than once";
        EXPECT_EQ(lines.inLoop, 256) << "round " << round;
        EXPECT_EQ(lines.ctorEnd, 1) << "round " << round;
        // Every conversion reports its four empty Buffers.
        EXPECT_EQ(lines.reports, kThreads * kConversionsPerThread * 4) << "round " << round;
        EXPECT_EQ(lines.badModule, 0);
        plugin.setLoggerCallback(nullptr);
    }
}

}  // namespace
