/*
 * Checks the hexadecimal and text dump of a Buffer and the log lines that report how a field's
 * conversion went. The Dump tests compare dumpBuffer's answer directly. The Report tests run a
 * real decode, pass its result to reportFieldResult together with a reporter that answers yes or
 * no, and read the lines that reach LogCapture. The logger slot and the captured lines are shared
 * by the whole process, so the fixture registers the logger and empties the capture before a test,
 * and clears the slot after it.
 */
#include <gtest/gtest.h>

#include "common/failure_report.h"
#include "interface/entity_transform.h"
#include "support/entity_builder.h"
#include "support/log_capture.h"
#include "urlencoding/url_codec.h"
#include "urlencoding/url_encoding_format_checker.h"

using namespace testing_support;

namespace {

std::string dumpOf(const std::string &bytes) {
    Buffer b = bufferOf(bytes);
    return dfe::dumpBuffer(&b);
}

// Gives count consecutive byte values. The last one is first + count - 1 and has to stay within
// 0xFF: bytesFrom(0x80, 128) ends exactly there.
std::string bytesFrom(int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(first + i);
    return s;
}

// Blanks stand between bytes, so a full line has none at its end. One line feed then parts the
// hexadecimal from the text.
TEST(Dump, SixteenBytesEndTheHexLineWithoutAnExtraLineFeed) {
    EXPECT_EQ(dumpOf("ABCDEFGHIJKLMNOP"),
              "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50\nABCDEFGHIJKLMNOP");
}

// A line of fewer than 16 bytes keeps the blank after its last byte, here "51 ", and still gets a
// line feed before the text.
TEST(Dump, SeventeenBytesTakeASecondHexLineAndALineFeed) {
    EXPECT_EQ(dumpOf("ABCDEFGHIJKLMNOPQ"),
              "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50\n51 \nABCDEFGHIJKLMNOPQ");
}

TEST(Dump, OnlyTheFirstTwoHundredBytesAreShown) {
    std::string bytes(300, 'z');
    std::string dump = dumpOf(bytes);
    // Sixteen pairs of digits with fifteen blanks between them make 47 characters. The loop writes
    // a pair at every third place and leaves the blanks.
    std::string line(16 * 3 - 1, ' ');
    for (size_t i = 0; i < 16; ++i) line.replace(i * 3, 2, "7A");
    std::string expected;
    // 200 bytes are 12 full lines of 16 and a rest of 8, whose short line ends in a blank. The
    // text part stops at 200 as well.
    for (int i = 0; i < 12; ++i) expected += line + "\n";
    expected += "7A 7A 7A 7A 7A 7A 7A 7A \n" + std::string(200, 'z');
    EXPECT_EQ(dump, expected);
}

TEST(Dump, ControlAndHighBytesShowAsDots) {
    // The explicit length of 3 keeps the leading NUL, at which a plain C string would end. With
    // the 128 high bytes the input has 131 bytes.
    std::string bytes = std::string("\x00\x1F\x7F", 3) + bytesFrom(0x80, 128);
    std::string dump = dumpOf(bytes);
    EXPECT_EQ(dump.substr(0, 12), "00 1F 7F 80 ");
    // 131 is 8 * 16 + 3, so the last line holds FD FE FF and, being short, ends in a blank.
    EXPECT_NE(dump.find(" FE FF \n"), std::string::npos);
    EXPECT_EQ(dump.substr(dump.size() - 131), std::string(131, '.'));
}

// The text part shows every byte from the blank to '~' as itself; the bytes
// just outside that range are dots.
TEST(Dump, TheTextPartShowsExactlyTheBytesFromBlankToTilde) {
    const struct {
        char byte;
        char shown;
    } cases[] = {{'\x1F', '.'}, {' ', ' '}, {'!', '!'}, {'}', '}'}, {'~', '~'}, {'\x7F', '.'}};
    for (const auto &c : cases) {
        const std::string dump = dumpOf(std::string(1, c.byte));
        // A one-byte input has a text part of one character, which is therefore the last of the
        // dump.
        EXPECT_EQ(dump.back(), c.shown) << static_cast<int>(c.byte);
    }
    // 0x5F bytes from the blank end at '~'. Each takes three characters in the hexadecimal part,
    // since a line feed replaces the blank after a sixteenth byte. The last line is short (95 = 5
    // * 16 + 15) and adds one line feed, so the text begins at 3 * 95 + 1 = 286.
    EXPECT_EQ(dumpOf(bytesFrom(0x20, 0x5F)).substr(3 * 0x5F + 1), bytesFrom(0x20, 0x5F));
}

TEST(Dump, EmptyInputHasNoDump) {
    uint8_t byte = 'a';
    // Either a null pointer or a zero length makes a Buffer empty. The third has a length but no
    // data, and must not be read.
    const Buffer empties[] = {{nullptr, 0}, {&byte, 0}, {nullptr, 3}};
    for (const Buffer &b : empties) EXPECT_EQ(dfe::dumpBuffer(&b), "Dumped buffer not available.\n");
}

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        dfe::UrlEncodingFormatChecker::getInstance();  // its construction lines are not ours
        setLoggerCallback(LogCapture::logger);
        // Drops lines left by earlier tests, since the tests count the lines they get.
        LogCapture::take();
    }
    // The slot outlives the fixture, so a later test would otherwise write into this capture.
    void TearDown() override { setLoggerCallback(nullptr); }

    // Decodes one Buffer, reports its result as the transform does, and
    // answers the lines written.
    std::vector<LogLine> decodeOne(const std::string &input, ConversionReporter *reporter) {
        // The output starts as null, so that the free below does no harm when a refused input
        // produced none.
        Buffer in = bufferOf(input), out{nullptr, 0};
        dfe::OwnBlocks memory;
        int32_t result = dfe::decodeBuffer(&in, &out, DFE_KIND_REQUEST_BODY, memory);
        dfe::reportFieldResult(&in, DFE_KIND_REQUEST_BODY, result, reporter);
        std::free(out.data);
        return LogCapture::take();
    }
};

// The line feed is no token, so the input is refused. In the dump it reads 0A and shows as a dot,
// and does not break the text part. The reporter is asked with the fault alone, without the kind.
TEST_F(Report, TheDocumentedExampleReadsByteForByte) {
    RecordingReporter yes(true);
    std::vector<LogLine> lines = decodeOne("ab\n", &yes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].message,
              "Conversion of  request body  failed. Fault(s):  DFE incorrect input data format . \n"
              "Start dump of original buffer( maximum 200 bytes ) in hexadecimal and text formats: \n"
              "61 62 0A \nab.\nEnd dump of original buffer.\n");
    EXPECT_EQ(yes.asked, std::vector<int32_t>{DFE_FAULT_INCORRECT_INPUT_FORMAT});
}

// The dump's replacement text has its own line feed and the frame adds another, hence the blank
// line before the end mark.
TEST_F(Report, AnEmptyInputIsReportedWithoutADump) {
    RecordingReporter yes(true);
    std::vector<LogLine> lines = decodeOne("", &yes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message,
              "Conversion of  request body  failed. Fault(s):  DFE empty entity field . \n"
              "Start dump of original buffer( maximum 200 bytes ) in hexadecimal and text formats: \n"
              "Dumped buffer not available.\n\nEnd dump of original buffer.\n");
}

// A reporter that says yes gets a line for a good result too. The wording stays "failed", with
// nothing between the colon and the full stop.
TEST_F(Report, AFlaggedSuccessHasNoFaultNames) {
    RecordingReporter yes(true);
    std::vector<LogLine> lines = decodeOne("ok", &yes);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(lines[0].message.rfind("Conversion of  request body  failed. Fault(s): . \n", 0), 0u);
}

// Used as a format, these bytes would fetch arguments nobody passed, and %n would even write
// through one. They must come out of the dump's text part unchanged.
TEST_F(Report, HostBytesInTheDumpAreNeverAFormat) {
    RecordingReporter yes(true);
    std::vector<LogLine> lines = decodeOne("%s%n%p", &yes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("\n%s%n%p\nEnd dump"), std::string::npos);
}

TEST_F(Report, NoReportWhenTheReporterSaysNoOrIsNull) {
    RecordingReporter no(false);
    EXPECT_TRUE(decodeOne("a b", &no).empty());
    // Saying no suppresses the line, not the question.
    EXPECT_EQ(no.asked.size(), 1u);
    EXPECT_TRUE(decodeOne("a b", nullptr).empty());
}

TEST_F(Report, ListNamesAndValuesAreAskedAboutUnderTheListKind) {
    EntityBuilder in;
    in.setList(&Entity::requestCookies, {{"id", "not encoded"}});
    RecordingReporter yes(true);
    Entity *out = nullptr;
    int32_t result = dfe::transformEntity(in.get(), &out, dfe::Direction::Decode, nullptr, &yes);
    dfe::releaseEntity(out);
    // Six Buffers, then the name and the value; the null lists are never asked.
    ASSERT_EQ(yes.asked.size(), 8u);
    EXPECT_EQ(yes.asked[6], DFE_KIND_REQUEST_COOKIES);
    EXPECT_EQ(yes.asked[7], DFE_FAULT_INCORRECT_INPUT_FORMAT);
    // The refused value does not take the list's kind out of the result. The empty-field fault
    // comes from the fields left unset.
    EXPECT_EQ(result, DFE_KIND_REQUEST_COOKIES | DFE_FAULT_EMPTY_ENTITY_FIELD);
    std::vector<std::string> lines = LogCapture::takeMessages();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6].rfind("Conversion of  request cookies  failed. Fault(s): . \n", 0), 0u);
    EXPECT_NE(lines[6].find("\n69 64 \nid\n"), std::string::npos);
    EXPECT_NE(lines[7].find(" DFE incorrect input data format "), std::string::npos);
    EXPECT_NE(lines[7].find("\nnot encoded\n"), std::string::npos);
}

// The answer is asked for even when no line can follow, so a reporter that counts its calls sees
// the same number with or without a logger.
TEST_F(Report, WithNoLoggerTheReporterIsStillAsked) {
    setLoggerCallback(nullptr);
    RecordingReporter yes(true);
    EXPECT_TRUE(decodeOne("a b", &yes).empty());
    EXPECT_EQ(yes.asked.size(), 1u);
}

}  // namespace
