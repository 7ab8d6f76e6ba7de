// The lifecycle entry points and the once-only trace lines, through a fresh
// load of the plug-in per test so that process-wide state starts anew.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "support/entity_builder.h"
#include "support/log_capture.h"
#include "support/plugin_library.h"

using namespace testing_support;

namespace {

// Checks the plug-in's log output against exact expected text, along with the results of its entry
// points. SetUp installs LogCapture's logger and empties it, a test calls entry points through the
// fixture, and TearDown removes the logger before unloading. Taking the captured lines also
// empties the capture, so each check sees only what was logged since the last take and the order
// of calls and takes matters.
const char kInitStart[] = "(Urlencoding) internalPerProcessInit: start.\n";
const char kInitEnd[] =
    "(Urlencoding) internalPerProcessInit: after UrlEncodingFormatChecker::getInstance.\n";

// Builds the 259 lines expected from one construction: start, 256 loop lines with i from 0 to 255,
// after loop, end.
std::vector<std::string> constructionLines() {
    std::vector<std::string> lines{"(Urlencoding) UrlEncodingFormatChecker ctor: start.\n"};
    for (int i = 0; i < 256; ++i)
        lines.push_back("(Urlencoding) UrlEncodingFormatChecker ctor: in loop. i = [" +
                        std::to_string(i) + "].\n");
    lines.push_back("(Urlencoding) UrlEncodingFormatChecker ctor: after loop.\n");
    lines.push_back("(Urlencoding) UrlEncodingFormatChecker ctor: end.\n");
    return lines;
}

void hostCallback() {}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = std::make_unique<PluginLibrary>();
        plugin->setLoggerCallback(LogCapture::logger);
        // The capture is shared by all tests in the process, so lines left from earlier ones are
        // dropped here.
        LogCapture::take();
    }
    void TearDown() override {
        // The logger is cleared while the library is still loaded, because the call goes through
        // it.
        plugin->setLoggerCallback(nullptr);
        plugin.reset();
    }
    // Decodes one request body and returns only the result bits. The other fields stay empty, so
    // even a successful decode carries DFE_FAULT_EMPTY_ENTITY_FIELD.
    int32_t decode(const std::string &body) {
        EntityBuilder in;
        in.set(&Entity::requestBody, body);
        Entity *out = nullptr;
        int32_t result = plugin->convertTo(in.get(), &out, nullptr, nullptr);
        plugin->release(out);
        return result;
    }
    std::unique_ptr<PluginLibrary> plugin;
};

TEST_F(Lifecycle, FirstPerProcessInitBuildsTheCheckerOnce) {
    EXPECT_EQ(plugin->perProcessInit(), 0);
    std::vector<std::string> expected{kInitStart};
    for (const std::string &line : constructionLines()) expected.push_back(line);
    expected.push_back(kInitEnd);
    std::vector<LogLine> lines = LogCapture::take();
    // 261 is the init start line, 259 construction lines and the init end line. A wrong count ends
    // the test here, before the loop could index past expected.
    ASSERT_EQ(lines.size(), 261u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].message, expected[i]);
        EXPECT_EQ(lines[i].level, 4);
        EXPECT_EQ(lines[i].module, "URL encoding DFE");
    }

    // A second init logs only its own two lines, and the decode adds none because the checker
    // already exists.
    EXPECT_EQ(plugin->perProcessInit(), 0);
    EXPECT_EQ(decode("a+b"), DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(LogCapture::takeMessages(), (std::vector<std::string>{kInitStart, kInitEnd}));
}

TEST_F(Lifecycle, FirstNonEmptyDecodeBuildsTheCheckerWhenInitNeverRan) {
    EXPECT_EQ(decode(""), DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_TRUE(LogCapture::take().empty());  // an empty part needs no checker
    // The first body with a byte in it triggers the construction, without the init lines around
    // it.
    decode("x");
    EXPECT_EQ(LogCapture::takeMessages(), constructionLines());
    // Reuses the checker, so the two lines taken below come from perProcessInit alone.
    decode("y");
    plugin->perProcessInit();
    EXPECT_EQ(LogCapture::takeMessages(), (std::vector<std::string>{kInitStart, kInitEnd}));
}

TEST_F(Lifecycle, ConvertFromNamesTheTransformAndTheEncoderOnEveryCall) {
    // Addresses differ between loads, so the pattern accepts any lowercase hexadecimal value.
    const std::regex line(
        R"(\(common code\) convertFrom: transformEntity address: \[0x[0-9a-f]+\], )"
        R"(encodeBuffer address: \[0x[0-9a-f]+\]\.\n)");
    Entity *out = nullptr;
    // The null input is refused, yet the call still logs its line, hence two lines for two calls.
    EXPECT_EQ(plugin->convertFrom(nullptr, &out, nullptr, nullptr), DFE_FAULT_WRONG_USAGE);
    EntityBuilder in;
    EXPECT_EQ(plugin->convertFrom(in.get(), &out, nullptr, nullptr), DFE_FAULT_EMPTY_ENTITY_FIELD);
    plugin->release(out);
    std::vector<std::string> lines = LogCapture::takeMessages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], line)) << lines[0];
    // Equal lines mean both calls named the same two addresses.
    EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(Lifecycle, ConvertToWritesNoEntryLine) {
    EntityBuilder in;
    Entity *out = nullptr;
    plugin->convertTo(in.get(), &out, nullptr, nullptr);
    plugin->release(out);
    EXPECT_TRUE(LogCapture::take().empty());
}

TEST_F(Lifecycle, TheSmallEntryPointsAnswerAsDocumented) {
    int context = 0;
    EXPECT_EQ(plugin->resetContext(nullptr), nullptr);
    EXPECT_EQ(plugin->resetContext(&context), &context);
    EXPECT_EQ(plugin->releaseContext(nullptr), 0);
    EXPECT_EQ(plugin->releaseContext(&context), 0);
    EXPECT_EQ(plugin->init(nullptr), 0);
    EXPECT_EQ(plugin->init(&context), 0);
    EXPECT_EQ(LogCapture::takeMessages(),
              (std::vector<std::string>{"(common code) init: start\n", "(common code) init: start\n"}));
    // Setting a callback and passing null both have to stay silent.
    plugin->setConvertToCallback(hostCallback);
    plugin->setConvertFromCallback(nullptr);
    EXPECT_TRUE(LogCapture::take().empty());
}

TEST_F(Lifecycle, PerProcessTermLeavesConversionsWorking) {
    plugin->perProcessInit();
    // Called twice on purpose: a repeated term must leave the decode below working as well.
    plugin->perProcessTerm();
    plugin->perProcessTerm();
    EXPECT_EQ(decode("a%2Fb"), DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
}

TEST_F(Lifecycle, ANullLoggerStopsEveryLine) {
    // Undoes SetUp's logger, so calls that would otherwise log leave the capture empty.
    plugin->setLoggerCallback(nullptr);
    plugin->perProcessInit();
    plugin->init(nullptr);
    decode("a");
    EXPECT_TRUE(LogCapture::take().empty());
}

}  // namespace
