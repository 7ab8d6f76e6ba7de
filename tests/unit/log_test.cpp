/*
 * Checks the way from logTrace and logError to the logger a host registers: level, module name and
 * text must arrive unchanged, and nothing may happen while the slot is empty. The slot is global,
 * so the fixture fills it with LogCapture's logger before a test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include "common/host_log.h"
#include "support/log_capture.h"

namespace {

class HostLog : public ::testing::Test {
protected:
    void SetUp() override {
        setLoggerCallback(LogCapture::logger);
        LogCapture::take();
    }
    void TearDown() override { setLoggerCallback(nullptr); }
};

TEST_F(HostLog, TracesAndErrorsCarryTheirLevelAndTheModuleName) {
    dfe::logTrace("trace %d\n", 4);
    dfe::logError("error %s", "two");
    std::vector<LogLine> lines = LogCapture::take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].module, "URL encoding DFE");
    EXPECT_EQ(lines[0].message, "trace 4\n");
    EXPECT_EQ(lines[1].level, 2);
    EXPECT_EQ(lines[1].message, "error two");
}

TEST_F(HostLog, LinesOfAnyLengthArriveWhole) {
    // The lengths lie at and just below 2048 and 4096 and far beyond, where a formatting buffer of
    // fixed size would cut the line.
    for (size_t length : {0u, 1u, 2047u, 2048u, 4095u, 4096u, 100000u}) {
        std::string message(length, 'x');
        // A different last byte shows that the true end of the text arrived.
        if (length > 0) message.back() = 'y';
        dfe::logTrace("%s", message.c_str());
        std::vector<std::string> got = LogCapture::takeMessages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], message) << length;
    }
}

// The text is an argument here, and formatting it a second time would act on its %n.
TEST_F(HostLog, HostTextIsNeverAFormat) {
    dfe::logTrace("%s", "%s%n%p");
    EXPECT_EQ(LogCapture::takeMessages(), std::vector<std::string>{"%s%n%p"});
}

TEST(HostLogOff, WithNoLoggerNothingIsFormatted) {
    setLoggerCallback(nullptr);
    // Formatting would read the bogus address; the unregistered path never does.
    dfe::logTrace("%s", reinterpret_cast<const char *>(0x1));
    dfe::logError("%s", reinterpret_cast<const char *>(0x1));
    EXPECT_FALSE(dfe::loggerRegistered());
}

TEST_F(HostLog, ANullLoggerSilencesEverything) {
    setLoggerCallback(nullptr);
    dfe::logTrace("dropped\n");
    // Putting the logger back before looking shows that the line was dropped, not kept for later.
    setLoggerCallback(LogCapture::logger);
    EXPECT_TRUE(LogCapture::take().empty());
}

// A logger that hands the slot to another one while it runs.
std::vector<std::string> secondLines;
void secondLogger(int32_t, const char *, const char *message) { secondLines.push_back(message); }
void swappingLogger(int32_t level, const char *module, const char *message) {
    // The slot changes while this logger is still running, yet it goes on to deliver its own line.
    setLoggerCallback(secondLogger);
    LogCapture::logger(level, module, message);
}

// "first" is already with swappingLogger when the slot changes, so it lands in the capture.
// "second" finds secondLogger there.
TEST_F(HostLog, AReplacedLoggerTakesEffectFromTheNextLine) {
    setLoggerCallback(swappingLogger);
    dfe::logTrace("first\n");
    dfe::logTrace("second\n");
    EXPECT_EQ(LogCapture::takeMessages(), std::vector<std::string>{"first\n"});
    EXPECT_EQ(secondLines, std::vector<std::string>{"second\n"});
}

}  // namespace
