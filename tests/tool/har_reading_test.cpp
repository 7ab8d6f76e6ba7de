// What recorders write beside plain HAR text: a byte order mark, gzip, lone
// surrogate escapes for bytes that are not UTF-8, entries with no response.
// Each is read, and gives what the plain file gives; bad input of each kind
// is refused in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gzip_support.h"
#include "har_support.h"

namespace {

using namespace har_test;

// Each test builds a recording as text or raw bytes, writes it to a temporary directory, runs the
// converter on it and checks exit status, stdout and stderr. Small recordings are put together
// from JSON fragments: minimalHar wraps entries, which come from getWithHeader, withStatus or
// kRequestOnly. Larger ones are fixtures that a test wraps, cuts, edits or compresses. An input
// that is read ends with status 0, with or without a warning, and a refused one with status 2. The
// parameterised suites take their cases from small structs whose name member also names the test.
const std::string kBom = "\xEF\xBB\xBF";

std::string minimalHar(const std::string &entries) {
    return "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"},\n"
           "\"entries\": [" + entries + "]}}\n";
}

// The argument is raw JSON, quotes included. Text after the value's closing quote lands inside the
// same header object, which lets a caller add a further member or a syntax error there.
std::string getWithHeader(const std::string &headerValueJson) {
    return "{\"request\": {\"method\": \"GET\", \"url\": \"http://h/\", \"headers\": [{\"name\": \"X\", "
           "\"value\": " + headerValueJson + "}]},\n"
           "\"response\": {\"status\": 200, \"headers\": [], \"content\": {\"size\": 0, \"mimeType\": \"\"}}}";
}

// Kept apart from the converter so that expected values are computed independently. A last group
// of one byte gives two letters and two '=': "caf\xE9" becomes "Y2Fm" for the first three bytes,
// then "6Q==" for E9.
std::string base64Of(const std::string &bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        // Missing bytes count as zero, so a group is 24 bits wide even at the end. The cast to
        // unsigned char keeps a byte such as FC from being sign-extended over the bytes already
        // shifted in.
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// --- The same recording, written another way ---

struct Wrapping {
    const char *name;
    // A plain function pointer is enough, because the lambdas given below capture nothing.
    std::string (*wrap)(const std::string &);
};

// googletest finds this function by argument type and uses it in failure messages; without it a
// parameter would be shown as a dump of its bytes.
void PrintTo(const Wrapping &w, std::ostream *os) { *os << w.name; }

class WrappedRecording : public testing::TestWithParam<Wrapping> {};

// Every output format, stdout and stderr alike, for every fixture.
TEST_P(WrappedRecording, ConvertsAsThePlainFileDoes) {
    TempDir dir;
    for (const std::string &name : kFixtureNames) {
        // The file name ends in ".wrapped" in every case, so the ending does not tell gzip from
        // plain text.
        const std::string path = dir.write(name + ".wrapped", GetParam().wrap(readFile(fixture(name))));
        for (const char *format : {"report", "jsonl", "har"}) {
            const ProcessResult plain = runHost({"--format", format, "har", fixture(name)});
            const ProcessResult wrapped = runHost({"--format", format, "har", path});
            EXPECT_EQ(wrapped.exitStatus, 0) << name << " " << format << ": " << wrapped.err;
            // The test on the name also matches "gzip_of_byte_order_mark", where the mark only
            // shows up after decompression. The other two formats have no place for the note and
            // must match the plain output byte for byte.
            if (std::string(format) == "har" && contains(GetParam().name, "byte_order_mark")) {
                // The decoded HAR leaves the mark out, noting it for the way back.
                json decoded = json::parse(wrapped.out);
                EXPECT_EQ(decoded["log"]["_urlencoding"], json::parse(R"({"byteOrderMark": true})")) << name;
                // The plain file's output has no such member in its log, so it has to go before
                // the two are compared. The comparison is of parsed JSON, not of text.
                decoded["log"].erase("_urlencoding");
                EXPECT_EQ(decoded, json::parse(plain.out)) << name;
            } else {
                EXPECT_EQ(wrapped.out, plain.out) << name << " " << format;
            }
            // Messages name the file they are about, so the fixture's path in the expected text is
            // exchanged for the wrapped file's. The search starts again from the beginning after
            // each replacement, and would not end if the new path contained the fixture's path.
            std::string err = plain.err;
            for (std::size_t at = err.find(fixture(name)); at != std::string::npos; at = err.find(fixture(name)))
                err.replace(at, fixture(name).size(), path);
            EXPECT_EQ(wrapped.err, err) << name << " " << format;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WrappedRecording,
    testing::Values(Wrapping{"byte_order_mark", [](const std::string &t) { return kBom + t; }},
                    Wrapping{"gzip", [](const std::string &t) { return gzipped(t); }},
                    Wrapping{"gzip_of_byte_order_mark", [](const std::string &t) { return gzipped(kBom + t); }},
                    Wrapping{"gzip_members", [](const std::string &t) {
                                 // Gzip members written one after another decompress to their
                                 // joined contents. The split is by byte count, so it may fall
                                 // inside a JSON token or a multi-byte character, and the reader
                                 // has to carry on across it.
                                 const std::size_t half = t.size() / 2;
                                 return gzipped(t.substr(0, half)) + gzipped(t.substr(half));
                             }}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the whole mark is passed over: a part of one is refused where the
// mark would go on.
TEST(ByteOrderMark, APartOfOneIsRefusedAtItsFirstByte) {
    TempDir dir;
    // Two of the mark's three bytes are written, at columns 1 and 2. The '{' stands where the
    // third should be, hence the position 1:3 below.
    const std::string path = dir.write("half.har", "\xEF\xBB" + minimalHar(getWithHeader("\"v\"")));
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    // rfind with position 0 can only match at the very start, so comparing its result with 0 means
    // "begins with". The checks of message beginnings below use the same form.
    EXPECT_EQ(run.err.rfind("dfe-convert: " + path + ":1:3: not valid JSON: ", 0), 0u) << run.err;
    EXPECT_TRUE(contains(run.err, "invalid BOM")) << run.err;
}

TEST(GzipRecording, IsKnownByItsBytesOnStdinToo) {
    const std::string recording = readFile(fixture("chromium-visit.har"));
    TempDir dir;
    const std::string path = dir.write("recording", gzipped(recording));
    const ProcessResult plain = runHost({"har", fixture("chromium-visit.har")});
    // The data comes through a pipe from cat, so the reader gets neither a telling file name nor a
    // file it could rewind after looking at the first bytes.
    const ProcessResult fromPipe = runHostRedirected({"har", "/dev/stdin"}, "", "cat " + quoted(path) + " | ");
    EXPECT_EQ(fromPipe.exitStatus, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, plain.out);
}

// --- Lone surrogate escapes (mitmproxy's bytes that are not UTF-8) ---

json onlyEntry(const ProcessResult &run) {
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. If the run failed and printed no JSON, the parse throws and the
    // test fails there.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return json::parse(run.out).at("entries").at(0);
}

TEST(LoneSurrogates, MitmproxyLatin1BytesReachThePluginAsBytes) {
    // Under --strict the run must still end with status 0 and an empty stderr: bytes that are not
    // UTF-8 count neither as failures nor as warnings.
    const ProcessResult run = runHost({"--strict", "har", fixture("mitmproxy-latin1.har")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const json report = json::parse(run.out);
    const json &search = report["entries"][0];
    // JSON strings cannot hold bytes that are not UTF-8, so the report gives such a value as an
    // object with a base64 member in place of a string.
    EXPECT_EQ(search["queryString"][0]["value"], json({{"base64", base64Of("Z\xFCrich")}}));
    EXPECT_EQ(search["queryString"][1]["value"], json({{"base64", base64Of("caf\xE9")}}));
    // Without this flag the loop would pass without checking a thing if the header were absent
    // from the report.
    bool sawHeader = false;
    for (const json &header : report["entries"][1]["requestHeaders"]) {
        if (header["name"] != "X-City") continue;
        sawHeader = true;
        EXPECT_EQ(header["original"], json({{"base64", base64Of("Z\xFCrich")}}));
    }
    EXPECT_TRUE(sawHeader);
    const json &form = report["entries"][2]["postData"]["params"];
    EXPECT_EQ(form[0]["value"], json({{"base64", base64Of("J\xFCrgen")}}));
    // The literal is split before the 'e' because a hex escape takes in every hex digit that
    // follows, and "\xDFe" would be read as one escape.
    EXPECT_EQ(form[1]["value"], json({{"base64", base64Of("Gr\xFC\xDF" "e")}}));
}

struct Escapes {
    const char *name;
    std::string json;   // the header value as recorded
    std::string bytes;  // what the plug-in is handed
    // True where an escape stands for no byte and is replaced by U+FFFD, which costs one warning.
    bool warns;
};

void PrintTo(const Escapes &e, std::ostream *os) { *os << e.name; }

class LoneEscape : public testing::TestWithParam<Escapes> {};

TEST_P(LoneEscape, IsReadAsItsByteOrAsReplacement) {
    TempDir dir;
    const std::string path = dir.write("lone.har", minimalHar(getWithHeader(GetParam().json)));
    const ProcessResult run = runHost({"har", path});
    const json header = onlyEntry(run)["requestHeaders"][0];
    // The bytes handed over appear under "value" if the conversion took place and under "original"
    // if not, and the cases here may end either way.
    const json shown = header["valueConverted"] ? header["value"] : header["original"];
    // The form depends on the bytes: "Z\xFCrich" is not UTF-8 and comes as base64, while the pair
    // in "high_then_byte" makes valid UTF-8 and comes as a string.
    if (shown.is_object()) EXPECT_EQ(shown["base64"], base64Of(GetParam().bytes));
    else EXPECT_EQ(shown.get<std::string>(), GetParam().bytes);
    if (!GetParam().warns) {
        EXPECT_EQ(run.err, "");
        return;
    }
    // One line, at the entry's place in the file.
    const std::string start = "dfe-convert: warning: " + path + ":";
    const std::string end = ": at /log/entries/0/request/headers/0/value: a lone surrogate escape, read as U+FFFD\n";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    ASSERT_GE(run.err.size(), end.size());
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
    // The first line break is also the last character, which proves that stderr holds exactly one
    // line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoneEscape,
    testing::Values(Escapes{"byte", "\"Z\\udcfcrich\"", "Z\xFCrich", false},
                    Escapes{"uppercase_bytes", "\"\\uDC80\\uDCFF\"", "\x80\xFF", false},
                    Escapes{"lone_high", "\"a\\ud800b\"", "a\xEF\xBF\xBD" "b", true},
                    Escapes{"low_below_the_bytes", "\"a\\udc7fb\"", "a\xEF\xBF\xBD" "b", true},
                    Escapes{"high_then_byte", "\"\\ud83d\\udcfc\"", "\xF0\x9F\x93\xBC", false},
                    Escapes{"two_highs", "\"\\ud83d\\ud83d\\ude00\"", "\xEF\xBF\xBD\xF0\x9F\x98\x80", true},
                    Escapes{"escaped_backslash", "\"\\\\udcfc\\udcfc\"", "\\udcfc\xFC", false},
                    Escapes{"private_use_text_kept", "\"\\ue000\xEE\x82\x80\\uf8ff\\udcfc\"",
                            "\xEE\x80\x80\xEE\x82\x80\xEF\xA3\xBF\xFC", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The creator's name lies outside the entries. In HAR output the escape must stand there as
// recorded, neither turned into the raw byte FC nor replaced by U+FFFD.
TEST(LoneSurrogates, InALogMemberAreKept) {
    TempDir dir;
    const std::string har = "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"Z\\udcfc\", \"version\": \"1\"},"
                            "\"entries\": [" + getWithHeader("\"v\"") + "]}}\n";
    const std::string path = dir.write("creator.har", har);
    const ProcessResult run = runHost({"--format", "har", "har", path});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "\"Z\\udcfc\"")) << run.out;
}

TEST(LoneSurrogates, DoNotHideASyntaxErrorAfterThem) {
    TempDir dir;
    const std::string har = minimalHar(getWithHeader("\"\\udcfc\" x"));
    const std::string path = dir.write("bad.har", har);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    // The search finds the blank before the stray x, and adding 1 gives the x itself, which is
    // where the parser has to stop.
    const std::size_t at = har.find(" x") + 1;
    EXPECT_EQ(run.err.rfind("dfe-convert: " + path + ":" + positionOf(har, at) + ": not valid JSON: ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
}

// A recording cut short ends early where the file ends, whatever lone
// surrogate escapes were read before the cut.
struct CutShort {
    const char *name;
    // Returns how many bytes of the recording to keep.
    std::size_t (*cutAt)(const std::string &recording);
};

void PrintTo(const CutShort &c, std::ostream *os) { *os << c.name; }

class CutRecording : public testing::TestWithParam<CutShort> {};

TEST_P(CutRecording, EndsEarlyWhereTheFileEnds) {
    const std::string recording = readFile(fixture("mitmproxy-latin1.har"));
    const std::string cut = recording.substr(0, GetParam().cutAt(recording));
    // A cut before the first escape would leave this case testing nothing, so the test stops here
    // if the escape is gone.
    ASSERT_TRUE(contains(cut, "\\udcfc"));
    TempDir dir;
    const std::string path = dir.write("cut.har", cut);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    // The error stands one past the last byte kept, not at the escape or at the start of the entry
    // that was open. The whole message is compared, so a second line would fail too.
    EXPECT_EQ(run.err, "dfe-convert: " + path + ":" + positionOf(cut, cut.size()) +
                           ": not valid JSON: the file ends early (unexpected end of input)\n");
}

// Each cut is just past the text named, or before the last entry.
std::size_t justPast(const std::string &text, const std::string &part) {
    const std::size_t at = text.find(part, text.find("\\udcfc"));
    // Without the exception, npos plus the length would wrap round to a small number and cut the
    // recording near its start.
    if (at == std::string::npos) throw std::runtime_error("no " + part);
    return at + part.size();
}

// The last case goes back from the final "startedDateTime" to the nearest '{' before it. That is
// the entry's own brace only as long as no nested object comes ahead of that member in the
// fixture.
INSTANTIATE_TEST_SUITE_P(
    Places, CutRecording,
    testing::Values(
        CutShort{"in_the_escaped_value", [](const std::string &t) { return justPast(t, "\"Z\\udcfc"); }},
        CutShort{"later_in_its_entry", [](const std::string &t) { return justPast(t, "\"response\": {"); }},
        CutShort{"after_the_last_escape", [](const std::string &t) { return justPast(t, "Gr\\udcfc\\udcdfe\""); }},
        CutShort{"in_a_later_entry", [](const std::string &t) { return justPast(t, "/note\",\n"); }},
        CutShort{"before_the_last_entry",
                 [](const std::string &t) { return t.rfind('{', t.rfind("\"startedDateTime\"")); }}),
    [](const auto &info) { return std::string(info.param.name); });

// An error after a lone surrogate escape is the one named, quoting the
// escapes as recorded.
struct ErrorAfterEscape {
    const char *name;
    std::string json;      // the header value as recorded, and what follows
    // Looked up from the start of the whole recording, so it must not occur in the text that
    // minimalHar and getWithHeader put before the value.
    std::string at;        // the first byte of this is where the error stands
    // Runs from the opening quote of the string being read up to and including the offending byte.
    // A byte that cannot be printed appears as four characters, such as \x01.
    std::string lastRead;  // as the message quotes it
};

void PrintTo(const ErrorAfterEscape &e, std::ostream *os) { *os << e.name; }

class EscapeThenError : public testing::TestWithParam<ErrorAfterEscape> {};

TEST_P(EscapeThenError, IsReportedAtTheError) {
    TempDir dir;
    const std::string har = minimalHar(getWithHeader(GetParam().json));
    const std::string path = dir.write("bad.har", har);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    const std::string start = "dfe-convert: " + path + ":" + positionOf(har, har.find(GetParam().at)) +
                              ": not valid JSON: ";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    const std::string end = "; last read: '" + GetParam().lastRead + "'\n";
    ASSERT_GE(run.err.size(), end.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EscapeThenError,
    testing::Values(
        ErrorAfterEscape{"control_byte_in_a_later_string", "\"Z\\udcfc\", \"v\": \"a\x01\"", "\x01", "\"a\\x01"},
        ErrorAfterEscape{"bad_utf8_in_a_later_string", "\"Z\\udcfc\", \"v\": \"a\xFF\"", "\xFF", "\"a\\xFF"},
        ErrorAfterEscape{"control_byte_in_its_string", "\"Z\\udcfc\x01\"", "\x01", "\"Z\\udcfc\\x01"},
        ErrorAfterEscape{"bad_escape_after_two", "\"\\udcfc\\ud800\\x\"", "x\"", "\"\\udcfc\\ud800\\x"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Entries without a response ---

const std::string kRequestOnly =
    "{\"request\": {\"method\": \"GET\", \"url\": \"http://h/s?q=a%20b\", \"headers\": []}}";

// The entry with a response stands between the two without, which shows that entries keep their
// order and that the count covers the whole file. The warning leaves the exit status at 0 even
// under --strict.
TEST(RequestOnly, EntriesConvertWithOneWarningForTheFile) {
    TempDir dir;
    const std::string path =
        dir.write("requests.har", minimalHar(kRequestOnly + ",\n" + getWithHeader("\"v\"") + ",\n" + kRequestOnly));
    const ProcessResult run = runHost({"--strict", "har", path});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "dfe-convert: warning: " + path +
                           ": 2 of 3 entries have no \"response\"; their requests are converted\n");
    const json entries = json::parse(run.out)["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["queryString"][0]["value"], "a b");
    EXPECT_TRUE(entries[0]["status"].is_null());
    EXPECT_EQ(entries[1]["status"], 200);
}

// The noun follows the total and the verb and pronoun follow the count: "1 of 2 entries has", "its
// request".
TEST(RequestOnly, OneOfSeveralHasItsVerbInTheSingular) {
    TempDir dir;
    const std::string path = dir.write("some.har", minimalHar(kRequestOnly + ",\n" + getWithHeader("\"v\"")));
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.err, "dfe-convert: warning: " + path +
                           ": 1 of 2 entries has no \"response\"; its request is converted\n");
}

TEST(RequestOnly, OneEntryIsNamedInTheSingular) {
    TempDir dir;
    const std::string path = dir.write("one.har", minimalHar(kRequestOnly));
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "dfe-convert: warning: " + path +
                           ": 1 of 1 entry has no \"response\"; its request is converted\n");
}

TEST(RequestOnly, HarOutWritesNoResponse) {
    TempDir dir;
    const std::string path = dir.write("one.har", minimalHar(kRequestOnly));
    const ProcessResult run = runHost({"--format", "har", "har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json entry = json::parse(run.out)["log"]["entries"][0];
    EXPECT_FALSE(entry.contains("response"));
    // The URL keeps its %20 as recorded, although the query value taken from it converts to "a b"
    // in a report.
    EXPECT_EQ(entry["request"]["url"], "http://h/s?q=a%20b");
}

// Only an absent response is accepted as request-only. A member that is present but null is an
// error and ends the run with status 2.
TEST(RequestOnly, AResponseThatIsNotAnObjectIsStillRefused) {
    TempDir dir;
    const std::string har = minimalHar("{\"request\": {\"method\": \"GET\", \"url\": \"http://h/\"}, \"response\": null}");
    const std::string path = dir.write("null.har", har);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(contains(run.err, "at /log/entries/0/response: expected an object")) << run.err;
}

// --- A response status that is not an integer ---

std::string withStatus(const std::string &statusJson) {
    return "{\"request\": {\"method\": \"GET\", \"url\": \"http://h/s\"}, \"response\": {\"status\": " +
           statusJson + ", \"headers\": []}}";
}

struct Status {
    const char *name;
    // Raw JSON, so a string case carries its own quotes.
    std::string json;
    bool warns;
};

void PrintTo(const Status &s, std::ostream *os) { *os << s.name; }

class ResponseStatus : public testing::TestWithParam<Status> {};

// The entry still loads, with its status null and one warning.
TEST_P(ResponseStatus, OfAnotherTypeIsReadAsNullWithAWarning) {
    TempDir dir;
    // Kept in a variable because its first byte is looked up again for the expected position: the
    // warning stands at the start of the entry, not at the status value.
    const std::string second = withStatus(GetParam().json);
    const std::string har = minimalHar(getWithHeader("\"v\"") + ",\n" + second);
    const std::string path = dir.write("status.har", har);
    const ProcessResult run = runHost({"har", path});
    const json entries = json::parse(run.out)["entries"];
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(entries[0]["status"], 200);
    if (!GetParam().warns) {
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(entries[1]["status"], json::parse(GetParam().json));
        return;
    }
    EXPECT_TRUE(entries[1]["status"].is_null());
    EXPECT_EQ(run.err, "dfe-convert: warning: " + path + ":" + positionOf(har, har.find(second)) +
                           ": at /log/entries/1/response/status: expected an integer, read as null\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ResponseStatus,
    testing::Values(Status{"string", "\"200\"", true}, Status{"fraction", "200.5", true},
                    Status{"boolean", "true", true}, Status{"object", "{\"code\": 200}", true},
                    Status{"beyond_64_bits_signed", "9223372036854775808", true},
                    Status{"integer", "404", false}, Status{"zero", "0", false},
                    Status{"null", "null", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResponseStatus, WarnsOncePerEntry) {
    TempDir dir;
    const std::string path =
        dir.write("status.har", minimalHar(withStatus("\"200\"") + ",\n" + getWithHeader("\"v\"") + ",\n" +
                                           withStatus("\"304\"")));
    // With two jobs the entries may be worked on at the same time, yet the warnings must come out
    // in the order of the entries.
    const ProcessResult run = runHost({"--jobs", "2", "har", path});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // If there is no line break, npos + 1 wraps to 0, which the next check catches before the text
    // is split there.
    const std::size_t second = run.err.find('\n') + 1;
    ASSERT_GT(second, 0u) << run.err;
    EXPECT_TRUE(contains(run.err.substr(0, second), ": at /log/entries/0/response/status: ")) << run.err;
    EXPECT_TRUE(contains(run.err.substr(second), ": at /log/entries/2/response/status: ")) << run.err;
    EXPECT_EQ(run.err.find('\n', second), run.err.size() - 1) << run.err;
}

// --- An empty form text beside the recorded params ---

struct EmptyText {
    const char *name;
    // Inserted right after the opening brace and ahead of the recorded members, so it has to end
    // with a comma.
    std::string members;  // put first into postData
};

void PrintTo(const EmptyText &e, std::ostream *os) { *os << e.name; }

class EmptyFormText : public testing::TestWithParam<EmptyText> {};

// An old recorder wrote "text": "" for a body it kept only as params: the
// params are read as when there is no text.
TEST_P(EmptyFormText, TakesTheRecordedParams) {
    const std::string recording = readFile(fixture("crafted-har11-params-only.har"));
    const std::string opening = "\"postData\": {";
    std::string withText = recording;
    withText.insert(withText.find(opening) + opening.size(), GetParam().members);
    TempDir dir;
    const std::string path = dir.write("empty-text.har", withText);
    // The runs with --encode show that the recorded params are taken in both directions, not just
    // when decoding.
    for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"--encode"}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"har", fixture("crafted-har11-params-only.har")});
        const ProcessResult plain = runHost(arguments);
        // The path is the last argument, so replacing it gives a second run that differs from the
        // first in the file alone.
        arguments.back() = path;
        const ProcessResult run = runHost(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, plain.out) << testing::PrintToString(options);
    }
    const json params = json::parse(runHost({"har", path}).out)["entries"][0]["postData"]["params"];
    // ASSERT stops the test here, because the element access below is not defined for an index
    // past the end of a constant array.
    ASSERT_EQ(params.size(), 3u) << params.dump();
    EXPECT_EQ(params[0]["value"], "Jürgen Müller");
    // A HAR decodes the list in place, as it does the list of a form without text.
    const json plainHar = json::parse(runHost({"--format", "har", "har", fixture("crafted-har11-params-only.har")}).out);
    const json har = json::parse(runHost({"--format", "har", "har", path}).out);
    const json &entry = har["log"]["entries"][0];
    EXPECT_EQ(entry["request"]["postData"]["params"], plainHar["log"]["entries"][0]["request"]["postData"]["params"]);
    // The empty text is listed too: an edit of it is encoded, as of any
    // value that converted.
    json converted = entry["_urlencoding"]["converted"];
    // The list of converted fields may differ from the plain file's by the pointer to the empty
    // text alone. It is taken out so that the rest can be compared as it stands.
    converted.erase(std::remove(converted.begin(), converted.end(), json("/request/postData/text")), converted.end());
    EXPECT_EQ(converted, plainHar["log"]["entries"][0]["_urlencoding"]["converted"]);
    EXPECT_FALSE(entry["_urlencoding"].contains("postData")) << entry["_urlencoding"].dump();
}

// Empty base64 decodes to an empty text, so both cases must fall back to the params in the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EmptyFormText,
    testing::Values(EmptyText{"text", "\"text\": \"\", "},
                    EmptyText{"base64_text", "\"text\": \"\", \"encoding\": \"base64\", "}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Bad gzip ---

struct BadGzip {
    const char *name;
    std::string (*make)(const std::string &compressed);
    std::string message;  // after "dfe-convert: PATH: "
};

void PrintTo(const BadGzip &b, std::ostream *os) { *os << b.name; }

class BrokenGzip : public testing::TestWithParam<BadGzip> {};

TEST_P(BrokenGzip, IsRefusedInOneLine) {
    TempDir dir;
    const std::string compressed = gzipped(readFile(fixture("chromium-visit.har")));
    const std::string made = GetParam().make(compressed);
    const std::string path = dir.write("broken.har.gz", made);
    // SIZE: the length of the whole stream; MADE: of the file.
    std::string message = GetParam().message;
    // Both placeholders are four letters long, which is the length the replacement below relies
    // on. A message without the word is left as it is.
    for (const auto &[word, value] : {std::pair{"SIZE", compressed.size()}, std::pair{"MADE", made.size()}}) {
        const std::size_t at = message.find(word);
        if (at != std::string::npos) message.replace(at, 4, std::to_string(value));
    }
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + path + ": " + message + "\n");
    // Nothing may have been written before the damage was found, even where it sits at the very
    // end of the stream.
    EXPECT_EQ(run.out, "");
}

// A gzip stream ends with a four-byte checksum and a four-byte length, so cutting ten bytes takes
// both and the last two bytes of compressed data. Extra bytes are reported at the end of the valid
// stream, and NULs are refused there just like other data. Those are built with a count, since a
// string literal would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenGzip,
    testing::Values(
        BadGzip{"cut_short", [](const std::string &c) { return c.substr(0, c.size() - 10); },
                "not valid gzip: the compressed data ends early at compressed byte MADE"},
        BadGzip{"trailing_bytes", [](const std::string &c) { return c + "x"; },
                "not valid gzip: unexpected data after the compressed stream at compressed byte SIZE"},
        BadGzip{"trailing_nuls", [](const std::string &c) { return c + std::string(4, '\0'); },
                "not valid gzip: unexpected data after the compressed stream at compressed byte SIZE"},
        BadGzip{"wrong_length",
                [](const std::string &c) {
                    std::string bad = c;
                    // The last byte is the highest of the stored length, so flipping its lowest
                    // bit puts the length off by 2^24. The checksum before it stays right, which
                    // lets the length be the check that fails.
                    bad[bad.size() - 1] ^= 1;
                    return bad;
                },
                "not valid gzip: incorrect length check at compressed byte MADE"},
        BadGzip{"not_deflate",
                [](const std::string &c) {
                    std::string bad = c;
                    // Gzip knows only method 8, deflate. This is the third byte of the header,
                    // while the message names byte 4 because the flags byte after it has been
                    // taken in as well.
                    bad[2] = 7;  // the compression method
                    return bad;
                },
                "not valid gzip: unknown compression method at compressed byte 4"},
        BadGzip{"only_the_magic", [](const std::string &) { return std::string("\x1F\x8B"); },
                "not valid gzip: the compressed data ends early at compressed byte 2"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BrokenGzip, CutShortNamesWhereTheDataEnds) {
    TempDir dir;
    const std::string compressed = gzipped(readFile(fixture("chromium-visit.har")));
    const std::string path = dir.write("short.gz", compressed.substr(0, 100));
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.err, "dfe-convert: " + path + ": not valid gzip: the compressed data ends early at compressed byte 100\n");
}

TEST(GzipRecording, ErrorsStandAtTheirPlaceInTheUncompressedText) {
    TempDir dir;
    const std::string broken = readFile(fixture("chromium-visit.har")).substr(0, 5000);
    const std::string plainPath = dir.write("broken.har", broken);
    const std::string gzipPath = dir.write("broken.har.gz", gzipped(broken));
    const ProcessResult plain = runHost({"har", plainPath});
    const ProcessResult compressed = runHost({"har", gzipPath});
    EXPECT_EQ(plain.exitStatus, 2);
    EXPECT_EQ(compressed.exitStatus, 2);
    // "dfe-convert: " is 13 characters long, so the search finds the first colon after it, which
    // ends the path as long as the path has none itself. From there on, line, column and message
    // must agree between the two files.
    EXPECT_EQ(compressed.err.substr(compressed.err.find(':', 13)), plain.err.substr(plain.err.find(':', 13)));
    EXPECT_TRUE(contains(compressed.err, gzipPath + ":")) << compressed.err;
}

// Raw mode converts the bytes it is given, whatever they are.
TEST(GzipRecording, RawModeKeepsTheCompressedBytes) {
    const ProcessResult run = runHost({"--encode", "raw"}, gzipped("a%20b"));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // A gzip stream begins with the bytes 1F and 8B, which encode to %1F%8B. Had the input been
    // decompressed first, the output would begin with the 'a' of the text.
    EXPECT_EQ(run.out.rfind("%1F%8B", 0), 0u) << run.out;
}

}  // namespace
