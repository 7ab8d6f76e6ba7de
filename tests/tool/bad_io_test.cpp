// Bad input and bad output: every one of them ends the run with exit status 2
// and exactly one line on stderr naming the file and, in a HAR, the position.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// The path of the recording, not its contents: tests pass it as an argument, or read it through
// readFile when they need to append to it or wrap it.
const std::string kRecording = fixture("chromium-visit.har");
// U+FEFF encoded as UTF-8, three bytes. Columns in messages count these bytes, which is why text
// right after one mark is reported at 1:4.
const std::string kBom = "\xEF\xBB\xBF";

// Compares the whole of stderr, so a second line, a missing final newline or any extra byte fails.
// Only the status and stderr are checked; a test that cares about stdout checks it itself.
void expectOneLine(const ProcessResult &run, const std::string &line) {
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, line + "\n");
}

// For messages whose end comes from a library or the system and may vary. rfind with position 0
// matches only at the very start, so it serves as a starts-with test.
void expectOneLineStartingWith(const ProcessResult &run, const std::string &start) {
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    // Must come before the next check: in an empty string find answers npos, and size() - 1 wraps
    // round to that same value, so the comparison would pass on no output at all.
    ASSERT_FALSE(run.err.empty());
    // The first newline being the last byte means there is one line and that it is ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

std::string minimalHar(const std::string &entry) {
    return "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"},\n"
           "\"entries\": [" + entry + "]}}\n";
}

// --- What follows the HAR document ---

struct AfterTheHar {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    // A std::string and not a C string, because some tails contain NUL bytes.
    std::string tail;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages; without
// it the parameter would be shown as a dump of its bytes.
void PrintTo(const AfterTheHar &c, std::ostream *os) { *os << c.name; }

class AfterTheDocument : public testing::TestWithParam<AfterTheHar> {};

TEST_P(AfterTheDocument, AnythingButWhitespaceIsRefusedAtItsPosition) {
    TempDir dir;
    const std::string recording = readFile(kRecording);
    const std::string path = dir.write("tail.har", recording + GetParam().tail);
    // The error belongs at the first byte of the tail that is not JSON whitespace. For the tail of
    // two blanks, a newline and three NULs that is index 3, so the offset is the recording's size
    // plus 3. A NUL is not in the set of blanks and counts as garbage.
    const std::size_t offset = recording.size() + GetParam().tail.find_first_not_of(" \t\r\n");
    expectOneLine(runHost({"har", path}),
                  "dfe-convert: " + path + ":" + positionOf(recording + GetParam().tail, offset) +
                      ": not valid JSON: unexpected data after the HAR document");
}

// The tails with NULs give their length explicitly, since a string built from the bare literal
// would stop at the first NUL and leave only whitespace, which is accepted.
INSTANTIATE_TEST_SUITE_P(Tails, AfterTheDocument,
                         testing::Values(AfterTheHar{"garbage", "garbage"},
                                         AfterTheHar{"nul", std::string("\n\0", 2)},
                                         AfterTheHar{"second_document", "\n{}"},
                                         AfterTheHar{"nuls_after_blanks", std::string("  \n\0\0\0", 6)}),
                         [](const auto &info) { return std::string(info.param.name); });

// The counterpart of the refused tails: the four JSON whitespace characters, in a row and
// repeated, give neither an error nor a warning.
TEST(AfterTheDocumentWhitespace, IsAccepted) {
    TempDir dir;
    const ProcessResult run =
        runHost({"har", dir.write("blanks.har", readFile(kRecording) + " \n\t\r\n\n")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST(AfterTheDocumentStdin, IsNamedStdin) {
    // The second argument of runHost is what the program reads on stdin. The position is left out
    // of the checks, which look at the text on either side of it.
    const ProcessResult run = runHost({"har", "-"}, readFile(kRecording) + "x");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err.rfind("dfe-convert: stdin:", 0), 0u) << run.err;
    EXPECT_TRUE(contains(run.err, ": not valid JSON: unexpected data after the HAR document\n"));
}

// --- Malformed documents ---

TEST(MalformedHar, ANumberOutOfRangeNamesTheFileAndTheLine) {
    TempDir dir;
    const std::string text = minimalHar("{\"startedDateTime\": \"x\",\n \"time\": 1e400}");
    const std::string path = dir.write("overflow.har", text);
    const ProcessResult run = runHost({"har", path});
    expectOneLineStartingWith(run, "dfe-convert: " + path + ":3:");
    EXPECT_TRUE(contains(run.err, ": not valid JSON: number overflow parsing '1e400'\n")) << run.err;
}

TEST(MalformedHar, AWrongTypeNamesThePointer) {
    TempDir dir;
    // The document is well-formed JSON and only the type of url is wrong, so the message carries a
    // JSON pointer as well as a position. The position is that of the value 5 itself, found by
    // searching for "5}", not that of its key.
    const std::string text = minimalHar("\n  {\"request\": {\"method\": \"GET\", \"url\": 5}, \"response\": {}}");
    const std::string path = dir.write("type.har", text);
    expectOneLine(runHost({"har", path}),
                  "dfe-convert: " + path + ":" + positionOf(text, text.find("5}")) +
                      ": at /log/entries/0/request/url: expected a string");
}

TEST(MalformedHar, AJsonpWrapperGetsAHint) {
    TempDir dir;
    const std::string path = dir.write("wrapped.har", "onInputData(" + readFile(kRecording) + ");\n");
    const ProcessResult run = runHost({"har", path});
    // The parser gives up at the first letter of the wrapper, hence 1:1. Its own wording follows
    // and is not compared; the hint is then checked as the end of the line.
    expectOneLineStartingWith(run, "dfe-convert: " + path + ":1:1: not valid JSON: ");
    const std::string hint = "; hint: the file looks JSONP-wrapped (onInputData(...)); remove the wrapper\n";
    // Without this, a shorter message would make the subtraction below wrap round, and substr
    // would throw instead of reporting a plain failure.
    ASSERT_GE(run.err.size(), hint.size());
    EXPECT_EQ(run.err.substr(run.err.size() - hint.size()), hint);
}

TEST(MalformedHar, AJsonpWrapperAfterAByteOrderMarkGetsTheHintToo) {
    TempDir dir;
    const std::string path = dir.write("wrapped.har", kBom + "onInputData(" + readFile(kRecording) + ");\n");
    const ProcessResult run = runHost({"har", path});
    // The mark is skipped before parsing but still counted in the position: its three bytes take
    // columns 1 to 3, so the wrapper starts at column 4.
    expectOneLineStartingWith(run, "dfe-convert: " + path + ":1:4: not valid JSON: ");
    const std::string hint = "; hint: the file looks JSONP-wrapped (onInputData(...)); remove the wrapper\n";
    ASSERT_GE(run.err.size(), hint.size());
    EXPECT_EQ(run.err.substr(run.err.size() - hint.size()), hint);
}

// --- A file with nothing in it ---

struct NothingIn {
    const char *name;
    std::string text;
};

void PrintTo(const NothingIn &c, std::ostream *os) { *os << c.name; }

class EmptyFile : public testing::TestWithParam<NothingIn> {};

// No position is given, because there is no text to point into. The whole line is compared, so a
// parser message about an unexpected end would fail here.
TEST_P(EmptyFile, SaysSoInOneLine) {
    TempDir dir;
    const std::string path = dir.write("empty.har", GetParam().text);
    expectOneLine(runHost({"har", path}), "dfe-convert: " + path + ": the file is empty");
}

// Whitespace, a byte order mark, or a mark followed by whitespace count as nothing, just as zero
// bytes do.
INSTANTIATE_TEST_SUITE_P(Kinds, EmptyFile,
                         testing::Values(NothingIn{"no_bytes", ""}, NothingIn{"blanks", " \n\t\r\n"},
                                         NothingIn{"byte_order_mark", kBom},
                                         NothingIn{"byte_order_mark_and_blanks", kBom + "\r\n  "}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EmptyFileStdin, IsNamedStdin) {
    expectOneLine(runHost({"har", "-"}, ""), "dfe-convert: stdin: the file is empty");
}

TEST(MalformedHar, AMissingFileIsOneLine) {
    expectOneLine(runHost({"har", "/nonexistent/x.har"}),
                  "dfe-convert: /nonexistent/x.har: No such file or directory");
}

// --- Messages never carry raw control or non-UTF-8 bytes ---

TEST(Escaping, AFileNameWithControlAndInvalidBytesIsEscaped) {
    // A hexadecimal escape in a C++ literal runs on for as long as hex digits follow. Each one
    // here is ended by a backslash or the dot, so the name holds exactly the bytes 01, 1B and FF.
    expectOneLine(runHost({"har", "/nonexistent/a\x01\x1b\xff.har"}),
                  "dfe-convert: /nonexistent/a\\x01\\x1B\\xFF.har: No such file or directory");
}

// UTF-8 passes whole, up to four bytes a character; a byte of anything
// else, overlong forms, surrogates and code points above U+10FFFF among
// them, is escaped on its own.
TEST(Escaping, AFileNameKeepsItsUtf8AndEscapesEveryOtherByte) {
    // The pairs that pass and fail sit next to each other at the limits: F4 8F BF BF is U+10FFFF,
    // the last code point, and F4 90 80 80 is one beyond it; ED 9F BF is U+D7FF, and ED A0 80 is
    // the first surrogate.
    const struct {
        const char *label;
        std::string name;
        std::string shown;
    } cases[] = {
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"overlong two bytes", "\xC0\x80", "\\xC0\\x80"},
        {"overlong three bytes", "\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"the last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"no lead byte", "\x80", "\\x80"},
        {"cut short", "\xE2\x82", "\\xE2\\x82"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each name is followed by ".har", so the sequence that is cut short meets a dot where a
        // continuation byte should be, rather than the end of the string.
        expectOneLine(runHost({"har", "/nonexistent/" + c.name + ".har"}),
                      "dfe-convert: /nonexistent/" + c.shown + ".har: No such file or directory");
    }
}

TEST(Escaping, AnUnknownOptionIsEscaped) {
    // The escape in the literal ends at 'g', which is no hex digit, so the option holds the single
    // byte 7F between "bo" and "gus". That byte is a control character although it lies above the
    // range below 0x20.
    expectOneLine(runHost({"--bo\x7fgus", "raw"}),
                  "dfe-convert: unknown option '--bo\\x7Fgus' (see --help)");
}

// Bytes that came from the file: whichever escape is used, no raw control
// byte and nothing that is not UTF-8 reaches the terminal.
TEST(Escaping, AnEncodingNameFromTheFileIsEscapedInItsWarning) {
    TempDir dir;
    // The doubled backslashes put JSON escapes into the file, which is therefore valid JSON. The
    // raw bytes 01 and 1B and a newline come into being only when the parser decodes the string,
    // so the message has to escape the decoded name, not the file's text.
    const std::string entry =
        "\n  {\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/\"},"
        " \"response\": {\"content\": {\"mimeType\": \"text/plain\", \"text\": \"a%20b\","
        " \"encoding\": \"x\\u0001\\u001b[2J\\n\\u00ff\"}}}";
    const std::string text = minimalHar(entry);
    const std::string path = dir.write("escape.har", text);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 0);
    // The pointer names the encoding field, while the position is that of the opening brace of the
    // entry that holds it. The expected start stops after the "x", before the first character that
    // needs an escape, so the style of escape stays open.
    const std::string start = "dfe-convert: warning: " + path + ":" + positionOf(text, text.find("{\"request\"")) +
                              ": at /log/entries/0/response/content/encoding: unknown encoding \"x";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // Leaves out the last byte, the newline that ends the line. The cast matters where char is
    // signed: a byte of a UTF-8 character would otherwise compare as negative and fail.
    for (std::size_t i = 0; i + 1 < run.err.size(); ++i)
        EXPECT_GE(static_cast<unsigned char>(run.err[i]), 0x20) << "raw byte at " << i << ": " << run.err;
    // DEL is above 0x20, so the loop does not catch it.
    EXPECT_FALSE(contains(run.err, "\x7f"));
}

// A byte order mark is invisible on a terminal: one that a message quotes
// is shown by its bytes.
struct QuotedMark {
    const char *name;
    std::string har;
    // Differs between the cases: a mark that makes the document invalid ends the run with 2, one
    // inside an encoding name only causes a warning and leaves 0.
    int exitStatus;
    std::string shown;  // in the line
};

void PrintTo(const QuotedMark &c, std::ostream *os) { *os << c.name; }

class ByteOrderMarkQuoted : public testing::TestWithParam<QuotedMark> {};

TEST_P(ByteOrderMarkQuoted, IsShownAsItsBytes) {
    TempDir dir;
    const std::string path = dir.write("mark.har", GetParam().har);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
    EXPECT_TRUE(contains(run.err, GetParam().shown)) << run.err;
    // The mark's raw bytes must be absent from the whole line; finding the escaped form above
    // would not rule out a second, raw quotation.
    EXPECT_FALSE(contains(run.err, kBom)) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

const std::string kPlainEntry =
    "{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/\"}, \"response\": {}}";

// One leading mark is skipped, so of two the second is the error, at column 4. In the string case
// the raw byte 01 is what makes the JSON invalid, and the mark appears because the parser quotes
// what it last read. In the warning, the mark in front of "base64" makes it a name the program
// does not know.
INSTANTIATE_TEST_SUITE_P(
    Places, ByteOrderMarkQuoted,
    testing::Values(
        QuotedMark{"a_second_mark", kBom + kBom + minimalHar(kPlainEntry), 2, ":1:4: not valid JSON: "},
        QuotedMark{"in_a_string_read_last",
                   minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"" + kBom + "a\x01\"}}"), 2,
                   "; last read: '\"\\xEF\\xBB\\xBFa\\x01'"},
        QuotedMark{"in_a_warning",
                   minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/\"},"
                              " \"response\": {\"content\": {\"text\": \"a\", \"encoding\": \"" + kBom + "base64\"}}}"),
                   0, "unknown encoding \"\\xEF\\xBB\\xBFbase64\", body left unconverted"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Unknown content.encoding: one body left alone, the file still converts ---

TEST(UnknownContentEncoding, LeavesThatBodyUnconvertedWithAWarning) {
    const std::string path = fixture("crafted-unknown-encoding.har");
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The exact comparison also fixes the order, entry 0 before entry 1, and shows that entry 2
    // causes no warning.
    EXPECT_EQ(run.err,
              "dfe-convert: warning: " + path + ":6:7: at /log/entries/0/response/content/encoding: "
              "unknown encoding \"\", body left unconverted\n"
              "dfe-convert: warning: " + path + ":18:7: at /log/entries/1/response/content/encoding: "
              "unknown encoding \"utf-8\", body left unconverted\n");
    const json entries = json::parse(run.out).at("entries");
    // Null, not an empty string, says that the body was not converted; the recorded text is then
    // found, still encoded, under responseBodyOriginal.
    EXPECT_TRUE(entries[0].at("responseBody").is_null());
    EXPECT_EQ(entries[0].at("responseBodyOriginal"), "a%20b");
    EXPECT_EQ(entries[1].at("responseBodyOriginal"), "c%2Bd");
    // The rest of those entries still converts.
    EXPECT_EQ(entries[0].at("queryString").at(0).at("value"), "a b");
    EXPECT_EQ(entries[2].at("responseBody"), "e f");
}

TEST(UnknownContentEncoding, TheHarOutputKeepsThatBodyAsRecorded) {
    const ProcessResult run = runHost({"--format", "har", "har", fixture("crafted-unknown-encoding.har")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Entry 1 has the recorded text "c%2Bd", which would read "c+d" had it been converted. The
    // encoding name stays beside it unchanged.
    const json content = json::parse(run.out)["log"]["entries"][1]["response"]["content"];
    EXPECT_EQ(content.at("text"), "c%2Bd");
    EXPECT_EQ(content.at("encoding"), "utf-8");
}

// --- '%00' and empty outputs ---

TEST(NulAndEmpty, AValueEndingAtPercentZeroZeroIsFlaggedAndAnEmptyOutputIsAString) {
    TempDir dir;
    // Three values that are easy to confuse: a is cut at its first byte, b is really empty, and c
    // is cut after "x". Both a and b come out as an empty string, so only the truncated flag and
    // the original tell them apart.
    const std::string path = dir.write(
        "nul.har", minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/?a=%00&b=&c=x%00y\"},"
                              " \"response\": {}}"));
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json query = json::parse(run.out)["entries"][0].at("queryString");
    ASSERT_EQ(query.size(), 3u) << query.dump();
    EXPECT_EQ(query[0].at("value"), "");
    EXPECT_EQ(query[0].at("truncated"), true);
    EXPECT_EQ(query[0].at("original"), "%00");
    EXPECT_EQ(query[1].at("value"), "");
    // For a value that was not cut the key is absent, not present with false.
    EXPECT_FALSE(query[1].contains("truncated"));
    EXPECT_EQ(query[2].at("value"), "x");
    EXPECT_EQ(query[2].at("original"), "x%00y");
}

// A '%00' is found wherever it stands in a long value, at the edges of the
// blocks the search looks at together as well as within them.
TEST(NulAndEmpty, APercentZeroZeroIsFoundAtAnyOffsetOfALongValue) {
    std::string url = "http://h.example/?";
    // The offsets cluster around 16, 32 and 48. The escape is three bytes long, so one that starts
    // at 14 or 15 lies across the edge at 16, and one at 47 across the edge at 48. Offsets 0, 1
    // and 60 cover the start and the tail.
    std::vector<std::size_t> nulAt = {0, 1, 13, 14, 15, 16, 17, 30, 31, 32, 33, 47, 60};
    // The padding adds up to 64 at every offset, so each value is 67 bytes long and only the place
    // of the escape changes.
    for (std::size_t at : nulAt) url += "v=" + std::string(at, 'a') + "%00" + std::string(64 - at, 'b') + "&";
    // Neither holds one: an escape cut short, and the escape of '%' before "00".
    url += "v=" + std::string(40, 'a') + "%0" + "&v=" + std::string(40, 'a') + "%2500";
    TempDir dir;
    const std::string path = dir.write(
        "nul.har", minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"" + url + "\"}, \"response\": {}}"));
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json query = json::parse(run.out)["entries"][0].at("queryString");
    // The two further values are those without a NUL, at the indexes nulAt.size() and nulAt.size()
    // + 1.
    ASSERT_EQ(query.size(), nulAt.size() + 2) << query.dump();
    for (std::size_t i = 0; i < nulAt.size(); ++i) {
        // value() answers false when the key is missing, so an escape that was overlooked is
        // reported with its offset instead of ending the test with an exception.
        EXPECT_EQ(query[i].value("truncated", false), true) << "at " << nulAt[i];
        EXPECT_EQ(query[i].at("value"), std::string(nulAt[i], 'a')) << "at " << nulAt[i];
    }
    EXPECT_FALSE(query[nulAt.size()].contains("truncated"));
    EXPECT_FALSE(query[nulAt.size() + 1].contains("truncated"));
    // Decoding runs once: "%25" gives '%', and the "00" after it stays as text. A second pass
    // would turn the result into a NUL and cut the value.
    EXPECT_EQ(query[nulAt.size() + 1].at("value"), std::string(40, 'a') + "%00");
}

// Control bytes a value decodes to are escaped in the document wherever
// they stand in a long value, at the edges of the blocks the writer looks
// at together as well as within them.
TEST(NulAndEmpty, ControlBytesAreEscapedAtAnyOffsetOfALongValue) {
    const struct {
        const char *escape;
        char byte;
    } controls[] = {{"%01", '\x01'}, {"%08", '\b'}, {"%0A", '\n'}, {"%1E", '\x1E'}, {"%1F", '\x1F'}};
    // Offsets just before, on and after multiples of 8 and 16. At 40 no padding follows, so the
    // control byte is the last of the value.
    const std::size_t offsets[] = {0, 7, 8, 15, 16, 17, 31, 40};
    std::string url = "http://h.example/?";
    std::vector<std::string> expected;
    for (const auto &control : controls) {
        for (std::size_t at : offsets) {
            url += "v=" + std::string(at, 'a') + control.escape + std::string(40 - at, 'b') + "&";
            // Built in the same order as the URL, so value i of the output is compared with entry
            // i: five escapes at eight offsets make 40 values of 41 bytes each.
            expected.push_back(std::string(at, 'a') + control.byte + std::string(40 - at, 'b'));
        }
    }
    TempDir dir;
    const std::string path = dir.write(
        "controls.har", minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"" + url + "\"}, \"response\": {}}"));
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Parsing is itself part of the check: JSON forbids raw bytes below 0x20 inside a string, so
    // one left unescaped makes parse throw.
    const json query = json::parse(run.out)["entries"][0].at("queryString");
    // The URL ends in '&', and the equal counts show that the empty piece after it adds no
    // parameter.
    ASSERT_EQ(query.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(query[i].at("value"), expected[i]) << "value " << i;
}

TEST(NulAndEmpty, TheHarOutputListsTheTruncatedValueAndKeepsItsOriginal) {
    // A recorder that stores the query as sent: the value stays as sent.
    TempDir dir;
    const std::string path = dir.write(
        "nul.har", minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/?a=x%00y\","
                              " \"queryString\": [{\"name\": \"a\", \"value\": \"x%00y\"}]}, \"response\": {}}"));
    ProcessResult run = runHost({"--format", "har", "har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    json entry = json::parse(run.out)["log"]["entries"][0];
    EXPECT_EQ(entry["request"]["queryString"][0]["value"], "x%00y");
    // The pointers in this list start at the entry, not at the root of the document.
    EXPECT_EQ(entry["_urlencoding"]["truncated"], json::array({"/request/queryString/0/value"}));
    // One that stores it decoded keeps its NUL; the decoded parameter says
    // where it was cut.
    run = runHost({"--format", "har", "har", fixture("chromium-visit.har")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    entry = json::parse(run.out)["log"]["entries"][2];
    // The length is given because the literal contains a NUL; without it the expected value would
    // be just "ab".
    EXPECT_EQ(entry["request"]["queryString"][6]["value"], std::string("ab\0cd", 5));
    const json &decoded = entry["_urlencoding"]["queryString"][6];
    EXPECT_EQ(decoded["value"], "ab");
    EXPECT_EQ(decoded["truncated"], true);
    EXPECT_EQ(decoded["original"], "ab%00cd");
    // Ties the decoded parameter to the recorded one at that index in request/queryString, which
    // the program left as it was.
    EXPECT_EQ(decoded["recordedIndex"], 6);
}

// --- Output that cannot be written ---

TEST(BadOutput, AFullDeviceExitsTwoWithOneLine) {
    // /dev/full accepts being opened and fails every write with ENOSPC. Output small enough to sit
    // in a buffer meets that error only when it is flushed, so success can be reported only after
    // the flush. All three output formats of har mode are tried.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"har", kRecording}, {"--format", "har", "har", kRecording},
          {"--format", "jsonl", "har", kRecording}}) {
        expectOneLine(runHostRedirected(arguments, "> /dev/full"),
                      "dfe-convert: stdout: No space left on device");
    }
    // Raw mode, with bytes that convert: a field that does not writes nothing.
    TempDir dir;
    expectOneLine(runHostRedirected({"raw"}, "> /dev/full < " + quoted(dir.write("encoded", "a%20b"))),
                  "dfe-convert: stdout: No space left on device");
}

TEST(BadOutput, AClosedStdoutIsFoundBeforeAnyInputIsRead) {
    // ">&-" starts the program with descriptor 1 closed. An open takes the lowest free number, so
    // a check made after opening the input could find descriptor 1 in use by another file.
    expectOneLine(runHostRedirected({"har", kRecording}, ">&-"), "dfe-convert: stdout: Bad file descriptor");
    // /dev/zero never ends: reading it first would end in the size limit.
    expectOneLine(runHostRedirected({"raw"}, ">&- < /dev/zero"), "dfe-convert: stdout: Bad file descriptor");
}

TEST(BadOutput, AnOutputFileInAMissingFolderIsOneLine) {
    const ProcessResult run = runHost({"-o", "/nonexistent/out.json", "har", kRecording});
    // The expected start ends at the folder, which leaves open the file name that follows and the
    // system's wording.
    expectOneLineStartingWith(run, "dfe-convert: /nonexistent/");
    EXPECT_EQ(run.out, "");
}

// --- The plug-in: checked first, named by a file ---

const std::string kPlugin = DFE_PLUGIN_PATH;

TEST(PluginChecks, AMissingPluginIsReportedBeforeTheInputIsRead) {
    // /dev/zero has no end, so a program that read its input first would not reach the plug-in's
    // error in the normal way. The text after the prefix is the dynamic loader's own.
    const ProcessResult run = runHostRedirected({"--plugin", "/nonexistent/lib.so", "raw"}, "< /dev/zero");
    expectOneLineStartingWith(run, "dfe-convert: cannot load the plug-in: ");
}

TEST(PluginChecks, ALibraryWithoutTheEntryPointsIsReportedBeforeTheInputIsOpened) {
    // The input file does not exist either. Only one line is allowed, so seeing the plug-in's
    // error proves that it is checked before the input is opened.
    const ProcessResult run = runHost({"--plugin", DFE_NOT_A_PLUGIN, "har", "/nonexistent/x.har"});
    expectOneLineStartingWith(run, std::string("dfe-convert: ") + DFE_NOT_A_PLUGIN +
                                       ": not the plug-in: it has no entry point '");
}

TEST(PluginChecks, ANameWithoutASlashIsAFileInTheWorkingFolder) {
    TempDir dir;
    fs::copy_file(kPlugin, dir.file("plugin.so"));
    // dlopen looks up a name without a slash in the library search path and not in the current
    // directory, so the program has to find the file there itself. The shell is needed to change
    // the folder for this one run.
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c", "cd " + quoted(dir.path()) + " && exec " + quoted(kProgram) +
                              " --plugin plugin.so raw"},
        "");
    // No stdin given: an empty field, which converts to nothing.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // printf turns "%%" into a single '%', so the program reads "a%20b". The status of a pipeline
    // is that of its last command, here the program's.
    const ProcessResult decoded = runProcess(
        {"/bin/sh", "-c", "cd " + quoted(dir.path()) + " && printf 'a%%20b' | " + quoted(kProgram) +
                              " --plugin plugin.so raw"});
    EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "a b");
}

// A name without a slash: the file of the working folder when there is one,
// else the dynamic loader's search, which LD_LIBRARY_PATH leads to the build's
// plug-in by its soname.
struct PluginName {
    const char *name;
    std::string plugin;     // what --plugin names
    std::string fileHere;   // copied into the working folder under that name; empty: none
    bool searchBuildTree;   // LD_LIBRARY_PATH holds the plug-in's folder
    std::string out;        // of 'a%20b' when it loads
    std::string errStart;   // when it does not
};

void PrintTo(const PluginName &c, std::ostream *os) { *os << c.name; }

class PluginByName : public testing::TestWithParam<PluginName> {};

TEST_P(PluginByName, IsTheFileHereElseTheLoadersSearch) {
    const PluginName &c = GetParam();
    TempDir dir;
    // The copy takes the name that --plugin will ask for, whatever the source is, so a case can
    // place a file that is no plug-in under the real soname.
    if (!c.fileHere.empty()) fs::copy_file(c.fileHere, dir.file(c.plugin));
    std::string before = "cd " + quoted(dir.path()) + " && ";
    // The loader reads this variable when a process starts, so it has to be exported in the shell
    // before exec; setting it from inside the program would come too late.
    if (c.searchBuildTree)
        before += "LD_LIBRARY_PATH=" + quoted(fs::path(kPlugin).parent_path().string()) + " && export LD_LIBRARY_PATH && ";
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c", before + "exec " + quoted(kProgram) + " --plugin " + quoted(c.plugin) + " raw"}, "a%20b");
    // An empty errStart marks the cases that load; only for them is out compared.
    if (c.errStart.empty()) {
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    } else {
        expectOneLineStartingWith(run, c.errStart);
    }
}

const std::string kSoname = DFE_PLUGIN_SONAME;
const std::string kNotAPlugin = DFE_NOT_A_PLUGIN;

// Where a file here and the search path both offer the soname, the file here is the wrong one on
// purpose, so its error proves which was chosen. With a slash in the name, the search path still
// leads to a working plug-in, and the expected failure shows that it is not consulted. When both
// ways fail, the one line tells of both.
INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginByName,
    testing::Values(
        PluginName{"soname_by_the_loaders_search", kSoname, "", true, "a b", ""},
        PluginName{"file_here_before_the_loaders_search", kSoname, kNotAPlugin, true, "",
                   "dfe-convert: ./" + kSoname + ": not the plug-in: it has no entry point 'perProcessInit'"},
        // A file here that does not load is named alone: the loader's search was not tried.
        PluginName{"file_here_that_does_not_load", kSoname, kRecording, true, "",
                   "dfe-convert: cannot load the plug-in: ./" + kSoname + ": "},
        // The loader finds the C library, already loaded, which is no plug-in.
        PluginName{"library_the_loader_has", "libc.so.6", "", false, "",
                   "dfe-convert: libc.so.6: not the plug-in: it has no entry point 'perProcessInit'"},
        PluginName{"neither_here_nor_found", kSoname, "", false, "",
                   "dfe-convert: cannot load the plug-in: no ./" + kSoname + " here; by the loader's search: " +
                       kSoname + ": "},
        PluginName{"a_slash_is_a_path_only", "./" + kSoname, "", true, "",
                   "dfe-convert: cannot load the plug-in: ./" + kSoname + ": "}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Refused usage ---

struct RefusedUsage {
    const char *name;
    std::vector<std::string> arguments;
    std::string line;
};

void PrintTo(const RefusedUsage &c, std::ostream *os) { *os << c.name; }

class Refused : public testing::TestWithParam<RefusedUsage> {};

TEST_P(Refused, WithOneLine) {
    // Stdin is endless here, so each refusal has to come from the arguments alone, before any
    // input is read.
    expectOneLine(runHostRedirected(GetParam().arguments, "< /dev/zero"), GetParam().line);
}

// An empty value is refused in both spellings, as an argument of its own and attached with '='.
// The other cases pair an option with a mode it does not belong to, or give a value to one that
// takes none.
INSTANTIATE_TEST_SUITE_P(
    Usage, Refused,
    testing::Values(
        RefusedUsage{"empty_plugin", {"--plugin", "", "raw"}, "dfe-convert: option '--plugin' needs a file name"},
        RefusedUsage{"empty_plugin_attached", {"--plugin=", "raw"}, "dfe-convert: option '--plugin' needs a file name"},
        RefusedUsage{"field_in_har_mode", {"--field", "requestBody", "har", "-"}, "dfe-convert: --field is for raw mode only"},
        RefusedUsage{"format_in_raw_mode", {"--format", "har", "raw"}, "dfe-convert: --format is for har and http modes only"},
        RefusedUsage{"exact_in_har_mode", {"--exact", "har", "-"}, "dfe-convert: --exact is for raw mode only"},
        RefusedUsage{"exact_with_a_value", {"--exact=1", "raw"}, "dfe-convert: option '--exact' takes no value"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
