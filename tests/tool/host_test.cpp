// dfe-convert, run as a user runs it: arguments in, bytes through pipes,
// exit status, stdout and stderr out.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "har_support.h"
#include "urlencoding_dfe.h"

namespace {

using namespace har_test;

// Runs dfe-convert as a child process and checks its exit status, stdout and stderr in har mode,
// raw mode, logging, settings, refusals and help. Small builders make HAR documents, which the
// tests write into a scratch folder and hand to runHost, mostly from tables of cases walked by one
// loop. In these tests exit 0 means the run succeeded, 1 that a raw value did not convert or
// --strict counted a fault, and 2 that the program refused to run. expectRefusal holds the checks
// common to the refusals. Tests that parse stdout with firstEntry expect the report format, not
// the HAR one.
const std::string kExampleHar = std::string(DFE_EXAMPLES_DIR) + "/exchange.har";
const std::string kExampleExpected = std::string(DFE_EXAMPLES_DIR) + "/exchange.expected.json";

// A HAR document of one entry.
std::string harOf(const json &request, const json &response) {
    // json::array states that entries is a list of one. Plain braces become an object whenever
    // each element is a pair that starts with a string, so the nesting depth in these literals
    // matters.
    const json entry = {{"request", request}, {"response", response}};
    return json{{"log", {{"version", "1.2"}, {"entries", json::array({entry})}}}}.dump();
}

std::string harWithContent(const std::string &text, const std::string &encoding) {
    json content = {{"mimeType", "application/octet-stream"}, {"text", text}};
    // An empty encoding leaves the member out altogether, which is how a case asks for plain text
    // content.
    if (!encoding.empty()) content["encoding"] = encoding;
    return harOf({{"method", "GET"}, {"url", "http://host.example/"}}, {{"content", content}});
}

// The report has its entries at the top level, while --format har puts them under log. parse and
// at throw on anything else, so most callers assert the exit status first, to fail with the
// program's stderr.
json firstEntry(const ProcessResult &run) { return json::parse(run.out).at("entries").at(0); }

// --- HAR mode ---

TEST(ToolHar, ExampleGivesTheExpectedDocument) {
    const ProcessResult run = runHost({"har", kExampleHar});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Compares bytes, not parsed JSON, so a change in key order, indentation or the final line
    // feed fails as well.
    EXPECT_EQ(run.out, readFile(kExampleExpected));
}

TEST(ToolHar, StrictExitsWithOneWhenAnEntryCarriesACountedFault) {
    // The example's values that are not URL-encoded text carry fault 256,
    // which --strict counts only when named.
    const ProcessResult named = runHost({"--strict=256", "har", kExampleHar});
    EXPECT_EQ(named.exitStatus, 1);
    // Strictness changes the exit status only: the document is still written in full, equal to
    // that of a plain run.
    EXPECT_EQ(named.out, readFile(kExampleExpected));
    EXPECT_EQ(runHost({"--strict", "har", kExampleHar}).exitStatus, 0);
    EXPECT_EQ(runHost({"--strict=4,256", "har", kExampleHar}).exitStatus, 1);
}

TEST(ToolHar, StrictExitsWithZeroWhenFieldsAreOnlyEmpty) {
    TempDir dir;
    // Only the query carries a value: there is no method, header or body, and the response is an
    // empty object. The '+' decodes to a space and %21 to '!'.
    const std::string har = dir.write("query.har", harOf({{"url", "http://h.example/?a+b%21"}}, json::object()));
    const ProcessResult run = runHost({"--strict", "har", har});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const json entry = firstEntry(run);
    EXPECT_EQ(entry["searchPath"], "a b!");
    // The code is the bitwise or of what converted and what was at fault: 0x100000 for the search
    // path with 0x80 for the empty fields gives 0x100080, the number raw mode prints for this
    // field.
    EXPECT_EQ(entry["result"]["code"], DFE_KIND_SEARCH_PATH | DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(entry["result"]["kinds"], json::array({"search path"}));
    EXPECT_EQ(entry["result"]["faults"], json::array({"DFE empty entity field"}));
    // resultNames keeps the blanks around each name, while result above holds the same names
    // trimmed.
    EXPECT_EQ(entry["resultNames"]["kinds"], json::array({" search path "}));
    EXPECT_EQ(entry["resultNames"]["faults"], json::array({" DFE empty entity field "}));
}

TEST(ToolHar, EveryPartOfTheEntryReachesItsField) {
    TempDir dir;
    const json request = {
        {"method", "POST"},
        {"url", "http://h.example/p?q=1#top"},
        {"headers", {{{"name", "A"}, {"value", "x y"}}, {{"name", "B"}, {"value", "2"}}}},
        {"cookies", {{{"name", "c"}, {"value", "d/e"}}}},
        {"postData", {{"mimeType", "text/plain"}, {"text", "body text"}}}};
    const json response = {{"headers", {{{"name", "R"}, {"value", "r"}}}},
                           {"content", {{"text", "reply text"}}}};
    const ProcessResult run = runHost({"--encode", "har", dir.write("e.har", harOf(request, response))});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json entry = firstEntry(run);
    EXPECT_EQ(entry["method"], "POST");
    // The URL is reported as it stands even when encoding. Its query goes to searchPath without
    // the '?' and without the fragment, so q=1 gives q%3D1.
    EXPECT_EQ(entry["url"], "http://h.example/p?q=1#top");
    EXPECT_EQ(entry["requestHeaders"][0]["value"], "x%20y");
    EXPECT_EQ(entry["requestHeaders"][1]["name"], "B");
    EXPECT_EQ(entry["requestCookies"][0]["value"], "d%2Fe");
    EXPECT_EQ(entry["requestBody"], "body%20text");
    EXPECT_EQ(entry["responseHeaders"][0]["value"], "r");
    EXPECT_EQ(entry["responseBody"], "reply%20text");
    EXPECT_EQ(entry["searchPath"], "q%3D1");
    // No part of a HAR entry feeds buffer, so it is null rather than an empty string.
    EXPECT_EQ(entry["buffer"], nullptr);
    // Rebuilt from the lists: "Name: value" lines joined by CR LF.
    EXPECT_EQ(entry["requestHeadersBlock"], "A%3A%20x%20y%0D%0AB%3A%202");
    EXPECT_EQ(entry["responseHeadersBlock"], "R%3A%20r");
    // --encode runs the conversion named convertFrom; decoding is convertTo.
    EXPECT_EQ(json::parse(run.out)["conversion"], "convertFrom");
}

struct ContentCase {
    const char *name;
    // Placed before the mode word on the command line; with none, the program decodes.
    std::vector<std::string> options;
    std::string text;
    std::string encoding;
    // Either a string or, when the bytes are not UTF-8 and cannot stand in a JSON string, an
    // object with a base64 member.
    json expectedBody;
};

// Quotes, backslashes and brackets inside strings never end an entry, nor
// does an escape that stands at the edge of the blocks the reader looks at
// together: the k-th header has its escape k bytes in.
TEST(ToolHar, EscapesAndBracketsInsideStringsNeverEndAnEntry) {
    json headers = json::array();
    std::vector<std::string> values = {"a\"b}]", "\\", "x\\\"{[", "]}\\", "\"\"]"};
    // The escape slides over 70 successive offsets, from 0 to 69. Each value also ends in a
    // backslash, which dump() writes as two right before the closing quote, so a reader that takes
    // the second one as escaping that quote would run past the end of the string.
    for (std::size_t k = 0; k < 70; ++k) values.push_back(std::string(k, 'a') + "\\\"}]\\");
    for (std::size_t k = 0; k < values.size(); ++k) headers.push_back({{"name", "h" + std::to_string(k)}, {"value", values[k]}});
    const json first = {{"request", {{"method", "GET"}, {"url", "http://a.example/"}, {"headers", headers}}},
                        {"response", json::object()}};
    // Shows where the first entry was taken to end: a cut too early or too late would change the
    // number of entries or this URL.
    const json second = {{"request", {{"method", "GET"}, {"url", "http://b.example/"}}}, {"response", json::object()}};
    TempDir dir;
    const std::string path =
        dir.write("escapes.har", json{{"log", {{"entries", json::array({first, second})}}}}.dump());
    const ProcessResult run = runHost({"--format", "har", "har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json entries = json::parse(run.out).at("log").at("entries");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].at("request").at("url"), "http://b.example/");
    const json written = entries[0].at("request").at("headers");
    ASSERT_EQ(written.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(written[k].at("value"), values[k]) << "header " << k;
}

TEST(ToolHar, ResponseContentIsDecodedFromBase64BeforeTheCall) {
    // The first text holds a%FFb, which decodes to the bytes 61 FF 62, reported as Yf9i. The
    // second holds a+b%21. The third to fifth show that missing padding and line breaks inside the
    // text are accepted. The last has no encoding member, so its '=' is data and becomes %3D.
    const ContentCase cases[] = {
        {"decoded to bytes that are not UTF-8", {}, "YSVGRmI=", "base64", {{"base64", "Yf9i"}}},
        {"decoded to UTF-8", {}, "YStiJTIx", "base64", "a b!"},
        {"binary encoded", {"--encode"}, "iVBORw0KGgo=", "base64", "%89PNG%0D%0A%1A%0A"},
        {"without padding", {"--encode"}, "AP8", "base64", "%00%FF"},
        {"wrapped over lines", {"--encode"}, "AP8A\r\n/w==", "base64", "%00%FF%00%FF"},
        {"plain text, not base64", {"--encode"}, "AP8=", "", "AP8%3D"},
    };
    TempDir dir;
    for (const ContentCase &c : cases) {
        // The options are copied because the case is const and the mode and file have to follow
        // them. Each round overwrites the same content.har.
        std::vector<std::string> arguments = c.options;
        arguments.push_back("har");
        arguments.push_back(dir.write("content.har", harWithContent(c.text, c.encoding)));
        const ProcessResult run = runHost(arguments);
        ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.err;
        EXPECT_EQ(firstEntry(run)["responseBody"], c.expectedBody) << c.name;
    }
}

TEST(ToolHar, ExampleBinaryResponseEncodes) {
    const ProcessResult run = runHost({"--encode", "har", kExampleHar});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string body = firstEntry(run)["responseBody"];
    // rfind with position 0 looks only at the start, so this checks the PNG signature and leaves
    // the rest of the image open.
    EXPECT_EQ(body.rfind("%89PNG%0D%0A%1A%0A", 0), 0u) << body;
}

// --- raw mode ---

struct RawCase {
    const char *name;
    std::vector<std::string> options;
    std::string input;
    std::string expectedOut;
    // The whole of stderr without its final line feed, which the loop adds.
    std::string expectedResultLine;
    int expectedExit = 0;
};

// 2097280 is 0x200000 for the buffer plus 0x80 for empty fields. The empty-field fault comes with
// a successful conversion too, because raw mode fills one field and leaves the others empty.
const std::string kBufferConverted = "result 2097280 (0x200080): kinds [ buffer ] faults [ DFE empty entity field ]";
// 384 is 128 for the empty fields plus 256 for input that is not URL-encoded text. No kind is set,
// since nothing converted.
const std::string kBufferNotConverted =
    "result 384 (0x180): kinds [] faults [ DFE empty entity field  DFE incorrect input data format ]";

TEST(ToolRaw, ConvertsStdinIntoStdout) {
    // The input with a NUL is built with its length, 6, because a plain literal would end at that
    // NUL. The cases for line ends show that at most one LF or CR LF is taken off, before the
    // conversion: "a\n\n" leaves "a\n" and gives a%0A.
    const RawCase cases[] = {
        {"decode", {}, "a+b%21", "a b!",
         "result 2097280 (0x200080): kinds [ buffer ] faults [ DFE empty entity field ]"},
        {"decode into bytes that are not text", {"--decode"}, "%FF%FEx", "\xFF\xFEx",
         "result 2097280 (0x200080): kinds [ buffer ] faults [ DFE empty entity field ]"},
        {"encode bytes that are not text", {"--encode"}, std::string("a b/\0\xFF", 6), "a%20b%2F%00%FF",
         "result 2097280 (0x200080): kinds [ buffer ] faults [ DFE empty entity field ]"},
        {"decode into another field", {"--field", "searchPath"}, "caf%C3%A9", "caf\xC3\xA9",
         "result 1048704 (0x100080): kinds [ search path ] faults [ DFE empty entity field ]"},
        {"encode into another field", {"--encode", "--field=requestHeadersBlock"}, "Host: a", "Host%3A%20a",
         "result 8388736 (0x800080): kinds [ request headers block ] faults [ DFE empty entity field ]"},
        // A field that did not convert is a failure: exit 1, its one line, nothing on stdout.
        {"decode of text that is not encoded", {}, "a b", "", kBufferNotConverted, 1},
        {"empty input", {}, "", "", "result 128 (0x80): kinds [] faults [ DFE empty entity field ]"},
        // One trailing line feed, as echo writes it, is not part of the value.
        {"decode of a line", {}, "caf%C3%A9\n", "caf\xC3\xA9", kBufferConverted},
        {"decode of a CR LF line", {}, "caf%C3%A9\r\n", "caf\xC3\xA9", kBufferConverted},
        {"a line feed alone is an empty value", {}, "\n", "", "result 128 (0x80): kinds [] faults [ DFE empty entity field ]"},
        {"only one line feed goes", {"--encode"}, "a\n\n", "a%0A", kBufferConverted},
        {"only one CR LF goes", {"--encode"}, "a\r\n\r\n", "a%0D%0A", kBufferConverted},
        {"a CR alone stays", {"--encode"}, "a\r", "a%0D", kBufferConverted},
        {"a line feed inside stays", {"--encode"}, "a\nb", "a%0Ab", kBufferConverted},
        // --exact: every byte is the value.
        {"exact encode", {"--exact", "--encode"}, "a\r\n", "a%0D%0A", kBufferConverted},
        {"exact decode of a line", {"--exact"}, "caf%C3%A9\n", "", kBufferNotConverted, 1},
    };
    for (const RawCase &c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back("raw");
        const ProcessResult run = runHost(arguments, c.input);
        EXPECT_EQ(run.exitStatus, c.expectedExit) << c.name;
        EXPECT_EQ(run.out, c.expectedOut) << c.name;
        // Equality, not a search: any further line on stderr, such as a log message, fails the
        // case.
        EXPECT_EQ(run.err, c.expectedResultLine + "\n") << c.name;
    }
}

TEST(ToolRaw, EchoedValueDecodesAsTheREADMEShows) {
    // The word after the script becomes $0 in the shell, so the program's path needs no quoting
    // inside the script. The line feed that echo adds must not reach the output.
    const ProcessResult run = runProcess({"/bin/sh", "-c", "echo 'caf%C3%A9' | \"$0\" raw", kProgram});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "caf\xC3\xA9");
}

TEST(ToolRaw, AFieldThatDidNotConvertExitsOneInEveryField) {
    for (const char *field : {"requestBody", "responseBody", "searchPath", "buffer", "requestHeadersBlock",
                              "responseHeadersBlock"}) {
        // The space makes the text invalid as encoded input in whichever field it goes to, while
        // the '+' in the second run is valid and decodes to a space.
        const ProcessResult failed = runHost({"--field", field, "raw"}, "a b\n");
        EXPECT_EQ(failed.exitStatus, 1) << field;
        EXPECT_EQ(failed.out, "") << field;
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        const ProcessResult converted = runHost({"--field", field, "raw"}, "a+b\n");
        EXPECT_EQ(converted.exitStatus, 0) << field << ": " << converted.err;
        EXPECT_EQ(converted.out, "a b") << field;
    }
}

TEST(ToolRaw, EncodeThenDecodeThroughAPipeGivesTheBytesBack) {
    std::string everyByte;  // the decoder stops at a NUL, so 0 is left out
    // The counter is an int because a char could not reach 256. The last byte is 0xFF, not a line
    // feed, so the trimming of a trailing line end takes nothing away here.
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    // The shell returns the status of the last command in a pipe, so the exit checked below is
    // that of the decoding run.
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c", "\"$0\" raw --encode | \"$0\" raw", kProgram}, everyByte);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, everyByte);
}

TEST(ToolRaw, ReadsTheNamedFile) {
    TempDir dir;
    // Options are accepted after the mode and the file as well as before them.
    const ProcessResult run = runHost({"raw", dir.write("in.txt", "x%2Dy"), "--field", "requestBody"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "x-y");
}

TEST(ToolRaw, StrictCountsTheNamedFaults) {
    // The same list, 256, gives 0 for "a b" when encoding, because any bytes can be encoded. 128
    // is refused as an argument, hence 2 rather than 1.
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        int expectedExit;
    } cases[] = {
        {{"--strict", "raw"}, "a+b", 0},
        {{"--strict=256", "raw"}, "a b", 1},
        {{"--strict=4,256", "raw"}, "a b", 1},
        {{"--strict=256", "--encode", "raw"}, "a b", 0},
        {{"--strict", "--encode", "raw"}, "", 0},
        // An empty field is not a fault it can be asked to count.
        {{"--strict=128", "--encode", "raw"}, "", 2},
        // The lowest and the highest fault number it counts.
        {{"--strict=1,256", "raw"}, "a+b", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runHost(c.arguments, c.input).exitStatus, c.expectedExit) << c.input;
}

// --- what reaches stderr through the logger ---

TEST(ToolReports, PolicyDecidesWhichResultsAreReported) {
    // Ends in a blank, and the field names carry blanks of their own, so the joined texts below
    // have two blanks before the name.
    const std::string reportStart = "[level 2] URL encoding DFE: Conversion of ";
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        // Under the faults policy the input "a b" is reported with its dump, where 61 20 62 are
        // its three bytes, while fields that are merely empty stay silent. Under all, even the
        // converted buffer is reported, with an empty fault list.
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        {{"raw"}, "a b", {}, {reportStart}},
        {{"--report", "faults", "raw"},
         "a b",
         {reportStart + " buffer  failed. Fault(s):  DFE incorrect input data format . \n"
                        "Start dump of original buffer( maximum 200 bytes ) in hexadecimal and text "
                        "formats: \n61 20 62 \na b\nEnd dump of original buffer.\n"},
         {" DFE empty entity field . "}},
        {{"--report=faults", "raw"}, "a+b", {}, {reportStart}},
        {{"--report", "all", "raw"},
         "a+b",
         {reportStart + " buffer  failed. Fault(s): . \n",
          reportStart + " request body  failed. Fault(s):  DFE empty entity field . \n"},
         {}},
        {{"--report=none", "raw"}, "a b", {}, {reportStart}},
    };
    for (const auto &c : cases) {
        const ProcessResult run = runHost(c.arguments, c.input);
        // "a b" does not decode: raw mode's exit 1.
        EXPECT_EQ(run.exitStatus, c.input == "a b" ? 1 : 0);
        // Searches for parts, since stderr also holds the result line of raw mode.
        for (const std::string &part : c.expected) EXPECT_TRUE(contains(run.err, part)) << run.err;
        for (const std::string &part : c.absent) EXPECT_FALSE(contains(run.err, part)) << run.err;
    }
}

TEST(ToolReports, TraceLinesCarryLevelFourAndNeedVerbose) {
    const ProcessResult run = runHost({"--verbose", "--encode", "raw"}, "x");
    // The text is matched only up to the bracket, because the address after it can differ from run
    // to run.
    EXPECT_TRUE(contains(run.err, "[level 4] URL encoding DFE: (common code) convertFrom: "
                                  "transformEntity address: ["))
        << run.err;
    const ProcessResult quiet = runHost({"--encode", "raw"}, "x");
    EXPECT_FALSE(contains(quiet.err, "[level 4]")) << quiet.err;
}

TEST(ToolSettings, NamedFileIsLoaded) {
    TempDir dir;
    // The name given to --settings is looked up in extensions/Settings below --config-dir, so the
    // file has to be written there.
    dir.write("extensions/Settings/host.ini", "[main]\nname=value\n");
    const ProcessResult run =
        runHost({"--verbose", "--config-dir", dir.path(), "--settings", "host.ini", "raw"}, "x");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(contains(run.err, "[level 4] URL encoding DFE: CustomSettingsHolder::initialize: "
                                  "settingsFilePath: [" + dir.path() + "/extensions/Settings/host.ini]\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "[level 4] URL encoding DFE: CustomSettingsHolder::initialize: end\n"));
}

TEST(ToolSettings, MissingFileIsLoggedAsAnError) {
    TempDir dir;
    const ProcessResult run =
        runHost({"--config-dir", dir.path(), "--settings", "absent.ini", "raw"}, "x");
    // A missing settings file does not stop the run: it is logged at level 2 and the value still
    // converts.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(contains(run.err, "[level 2] URL encoding DFE: Specified custom settings file was not "
                                  "found (" + dir.path() + "/extensions/Settings/absent.ini)\n"))
        << run.err;
}

// --- ways it refuses to run ---

struct ErrorCase {
    // The command line after the program name; runHost puts the program in front.
    std::vector<std::string> arguments;
    // Leaves out the program name and the final line feed, which expectRefusal adds.
    std::string expectedLine;  // the whole of stderr, or its start when `exact` is false
    bool exact = true;
};

void expectRefusal(const ErrorCase &c) {
    // The input is valid encoded text, so the refusal must come from the arguments or files and
    // not from the data.
    const ProcessResult run = runHost(c.arguments, "a+b");
    const std::string expected = "dfe-convert: " + c.expectedLine;
    EXPECT_EQ(run.exitStatus, 2) << expected;
    EXPECT_EQ(run.out, "") << expected;
    if (c.exact) {
        EXPECT_EQ(run.err, expected + "\n");
    }
    // Also checked for exact cases. It matters on an empty stderr, where the next check would
    // pass, since both sides give the largest size value.
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

TEST(ToolErrors, BadUsageGivesOneLineAndExitTwo) {
    // A --strict list is checked number by number and the message names the first that does not
    // fit: in 4,6 it is 6, which is no power of two. Numbers that are valid faults but could never
    // fail a run, 2, 64, 128 and 512, are refused with a reason of their own.
    const ErrorCase cases[] = {
        {{}, "no mode given (raw, har or http; see --help)"},
        {{"convert"}, "unknown mode 'convert' (raw, har or http)"},
        {{"--bogus", "raw"}, "unknown option '--bogus' (see --help)"},
        {{"-x", "raw"}, "unknown option '-x' (see --help)"},
        {{"raw", "--field", "cookies"}, "unknown field 'cookies' (see --help)"},
        {{"raw", "--report", "some"}, "unknown report policy 'some' (none, faults or all)"},
        {{"raw", "--field"}, "option '--field' needs a value"},
        {{"raw", "--strict=yes"}, "--strict: 'yes' is not a fault number (1, 2, 4, ... 512)"},
        {{"raw", "--strict=1024"}, "--strict: '1024' is not a fault number (1, 2, 4, ... 512)"},
        {{"raw", "--strict=0"}, "--strict: '0' is not a fault number (1, 2, 4, ... 512)"},
        {{"raw", "--strict=4,6"}, "--strict: '6' is not a fault number (1, 2, 4, ... 512)"},
        {{"raw", "--strict=128"},
         "--strict: 128 cannot fail a run: it is an empty field, on nearly every call (1, 4, 8, 16, 32 or 256)"},
        {{"raw", "--strict=4,128"},
         "--strict: 128 cannot fail a run: it is an empty field, on nearly every call (1, 4, 8, 16, 32 or 256)"},
        {{"raw", "--strict=2"}, "--strict: 2 cannot fail a run: the plug-in never returns it (1, 4, 8, 16, 32 or 256)"},
        {{"raw", "--strict=64"},
         "--strict: 64 cannot fail a run: the plug-in never returns it (1, 4, 8, 16, 32 or 256)"},
        {{"raw", "--strict=512"},
         "--strict: 512 cannot fail a run: the plug-in never returns it (1, 4, 8, 16, 32 or 256)"},
        {{"raw", "--verbose=yes"}, "option '--verbose' takes no value"},
        {{"har"}, "har mode needs a FILE (see --help)"},
        {{"raw", "a", "b"}, "too many arguments: 'b' (see --help)"},
        {{"raw", "--settings", "x.ini"}, "--settings needs --config-dir"},
    };
    for (const ErrorCase &c : cases) expectRefusal(c);
}

TEST(ToolErrors, UnreadableInputNamesTheFile) {
    TempDir dir;
    // The last case passes a folder, which har mode accepts as a place to search, so the complaint
    // is about finding no matching file in it.
    const ErrorCase cases[] = {
        {{"raw", dir.path() + "/absent.bin"}, dir.path() + "/absent.bin: No such file or directory"},
        {{"har", dir.path() + "/absent.har"}, dir.path() + "/absent.har: No such file or directory"},
        {{"har", dir.path()}, dir.path() + ": no file named *.har.gz, *.zhar or *.har in it (-r reads its subdirectories too)"},
    };
    for (const ErrorCase &c : cases) expectRefusal(c);
}

TEST(ToolErrors, MalformedHarNamesThePosition) {
    TempDir dir;
    const std::string bad = dir.write("bad.har", "{\n  \"log\": {\n    \"entries\": [,]\n  }\n}\n");
    // Each call overwrites the same h.har, so a document must be checked before the next one is
    // written.
    const auto har = [&](const json &document) { return dir.write("h.har", document.dump()); };
    const json request = {{"url", "http://h.example/"}};
    const json entryWithContent = {{"request", request}, {"response", {{"content", {{"text", "@@"}, {"encoding", "base64"}}}}}};
    const ErrorCase cases[] = {
        {{"har", bad},
         bad + ":3:17: not valid JSON: syntax error while parsing value "
               "- unexpected ','; expected '[', '{', or a literal"},
        {{"har", dir.write("empty.har", "")}, dir.path() + "/empty.har: the file is empty"},
        {{"har", dir.write("array.har", "[]")}, dir.path() + "/array.har:1:1: at /: expected an object"},
    };
    for (const ErrorCase &c : cases) expectRefusal(c);
    // The position is of the member that is wrong (the first occurrence of
    // `at` in the text), or of the object that lacks one.
    const struct {
        json document;
        // Must occur first at the faulty place, because the expected position is taken from the
        // first match.
        std::string at;
        std::string expectedProblem;
    } structureCases[] = {
        {json::object(), "{", "at /: missing \"log\""},
        {{{"log", {{"entries", json::object()}}}}, "{}", "at /log/entries: expected an array"},
        {{{"log", {{"entries", {{{"response", json::object()}}}}}}}, "{\"response\"", "at /log/entries/0: missing \"request\""},
        {{{"log", {{"entries", {{{"request", {{"url", 7}}}, {"response", json::object()}}}}}}}, "7",
         "at /log/entries/0/request/url: expected a string"},
        {{{"log", {{"entries", {{{"request", {{"url", "u"}, {"headers", {{{"name", "A"}}}}}},
                                 {"response", json::object()}}}}}}},
         "{\"name\":\"A\"}", "at /log/entries/0/request/headers/0: missing \"value\""},
        {{{"log", {{"entries", {entryWithContent}}}}}, "\"@@\"", "at /log/entries/0/response/content/text: invalid base64"},
    };
    for (const auto &c : structureCases) {
        const std::string path = har(c.document);
        // The same dump() that went into the file, all on one line, so the offsets agree. For
        // entries given as {}, 18 characters come before the match and the position is 1:19.
        const std::string text = c.document.dump();
        expectRefusal({{"har", path}, path + ":" + positionOf(text, text.find(c.at)) + ": " + c.expectedProblem});
    }
}

// Base64 text decodes only in whole groups: a last group of one character
// holds no byte, and padding only fills a group.
TEST(ToolHar, Base64BodiesAreReadOnlyInWholeGroups) {
    TempDir dir;
    // Padding may be missing, but if present it must complete the group: QQ and QQ== are valid,
    // QUJDRA= is not, since its last group has three characters. QUJDR leaves one character over,
    // and Q=Q= has padding in the middle.
    const struct {
        const char *text;
        bool valid;
    } cases[] = {{"QUJD", true},   {"QUI=", true},   {"QQ==", true},  {"QQ", true},    {"QUJD\nQUI=", true},
                 {"Q", false},     {"QUJDR", false}, {"QQ===", false}, {"QUJDRA=", false}, {"Q=Q=", false}};
    for (const auto &c : cases) {
        const json entry = {{"request", {{"url", "http://h.example/"}}},
                            {"response", {{"content", {{"text", c.text}, {"encoding", "base64"}}}}}};
        const std::string path = dir.write("b.har", json{{"log", {{"entries", {entry}}}}}.dump());
        const ProcessResult run = runHost({"har", path});
        EXPECT_EQ(run.exitStatus, c.valid ? 0 : 2) << c.text << ": " << run.err;
        // Ties the message to the verdict both ways: it must appear for the invalid texts and must
        // not for the valid ones.
        EXPECT_EQ(run.err.find("invalid base64") != std::string::npos, !c.valid) << c.text << ": " << run.err;
    }
}

TEST(ToolHar, UnknownContentEncodingLeavesTheBodyWithAWarning) {
    TempDir dir;
    const json request = {{"url", "http://h.example/"}};
    const std::string path = dir.write(
        "u.har", json{{"log", {{"entries", {{{"request", request},
                                             {"response", {{"content", {{"text", "x%20y"}, {"encoding", "gzip"}}}}}}}}}}}
                     .dump());
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Column 20 is the opening brace of the entry, not the encoding member: 18 characters and the
    // bracket of the list come before it. The path after it names the member.
    EXPECT_EQ(run.err, "dfe-convert: warning: " + path +
                           ":1:20: at /log/entries/0/response/content/encoding: unknown encoding \"gzip\", "
                           "body left unconverted\n");
    // Null instead of the recorded text, so a reader cannot take the body for a converted one; the
    // run still exits 0.
    EXPECT_EQ(firstEntry(run)["responseBody"], nullptr);
}

TEST(ToolErrors, PluginThatDoesNotLoadIsNamed) {
    TempDir dir;
    const std::string text = dir.write("text.so", "not a library\n");
    // The loader's own words for why follow the path; they vary between C libraries.
    const ErrorCase cases[] = {
        {{"--plugin", dir.path() + "/absent.so", "raw"},
         "cannot load the plug-in: " + dir.path() + "/absent.so: ", false},
        {{"--plugin", text, "raw"}, "cannot load the plug-in: " + text + ": ", false},
        {{"--plugin", DFE_NOT_A_PLUGIN, "raw"},
         std::string(DFE_NOT_A_PLUGIN) + ": not the plug-in: it has no entry point 'perProcessInit'"},
    };
    for (const ErrorCase &c : cases) expectRefusal(c);
}

TEST(ToolHelp, HelpGoesToStdoutAndExitsZero) {
    for (const char *option : {"--help", "-h"}) {
        const ProcessResult run = runHost({option});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out.rfind("Usage: dfe-convert [OPTIONS] raw [FILE]\n", 0), 0u);
        EXPECT_TRUE(contains(run.out, "Exit status:"));
        EXPECT_EQ(run.err, "");
    }
    // One option a line, as help2man reads them: "  --name ...  text".
    const std::string help = runHost({"--help"}).out;
    // The leading line feed and two blanks require each option to start its own line, and the
    // trailing blank keeps a longer name from matching.
    for (const char *option : {"\n  --format FORMAT ", "\n  -o, --output FILE ", "\n  --verbose ",
                               "\n  --summary ", "\n  --strict[=N,N,...] ", "\n  --version ",
                               "\n  -h, --help "})
        EXPECT_TRUE(contains(help, option)) << option;
}

TEST(ToolHelp, VersionIsTheProjectVersion) {
    const ProcessResult run = runHost({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    // The version comes from the build, so the test needs no edit when it changes. The std::string
    // in front is what lets the two literals be joined with '+'.
    EXPECT_EQ(run.out, std::string("dfe-convert ") + DFE_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
