// What dfe-convert writes on recordings: the report and its jsonl form,
// stderr quiet unless asked, the summary line, the strict policy, -o and
// --version.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// Most tests below share this recording and lean on its contents: entry 1 must stay the PNG, and
// the summary test counts 17 entries. Adding or reordering entries in it means changing those
// tests too.
const std::string kRecording = fixture("chromium-visit.har");

// --- The report ---

TEST(Report, EveryEntryNamesItsPlaceTimeAndStatus) {
    // at() returns a reference into the document it is called on, so both lists are kept as copies
    // that do not depend on how long that document lives.
    const json recorded = readJson(kRecording).at("log").at("entries");
    const json entries = reportOf("chromium-visit.har").at("entries");
    // The loop indexes both lists with one counter, and operator[] on a const json array does no
    // range check, so unequal sizes have to end the test here.
    ASSERT_EQ(entries.size(), recorded.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].at("index"), i);
        EXPECT_EQ(entries[i].at("startedDateTime"), recorded[i].at("startedDateTime"));
        EXPECT_EQ(entries[i].at("status"), recorded[i].at("response").at("status"));
        EXPECT_EQ(entries[i].at("url"), recorded[i].at("request").at("url"));
    }
}

TEST(Report, NamesComeWithoutPaddingAndTheTableNamesStayBeside) {
    const json entry = reportOf("chromium-visit.har").at("entries").at(1);  // the PNG
    const json &faults = entry.at("result").at("faults");
    EXPECT_NE(std::find(faults.begin(), faults.end(), "DFE incorrect input data format"), faults.end())
        << faults.dump();
    const json &tableFaults = entry.at("resultNames").at("faults");
    EXPECT_NE(std::find(tableFaults.begin(), tableFaults.end(), " DFE incorrect input data format "),
              tableFaults.end())
        << tableFaults.dump();
    // The two lists describe the same faults, once trimmed and once with the table's blanks; equal
    // sizes show that trimming dropped or merged none.
    EXPECT_EQ(tableFaults.size(), faults.size());
    EXPECT_EQ(entry.at("resultNames").at("kinds").size(), entry.at("result").at("kinds").size());
}

TEST(Report, AValueThatDidNotConvertShowsItsOriginal) {
    const json entries = reportOf("chromium-visit.har").at("entries");
    // The PNG body does not decode: its bytes stay visible, as base64.
    const json &png = entries.at(1);
    EXPECT_TRUE(png.at("responseBody").is_null());
    // The recorded text of this body is base64 already, so the two strings can be compared without
    // decoding either.
    EXPECT_EQ(png.at("responseBodyOriginal").at("base64"),
              readJson(kRecording)["log"]["entries"][1]["response"]["content"]["text"]);
    // Header values with '/' or ';' are not URL-encoded text.
    for (const json &header : entries.at(0).at("requestHeaders"))
        if (header.at("value").is_null()) {
            EXPECT_TRUE(header.contains("original")) << header.dump();
        }
}

// Null in the report means that a value did not convert. This walks all the listed fixtures and
// checks that such a null never hides the input it came from.
TEST(Report, EveryNullFieldWithInputHasItsOriginal) {
    for (const std::string &name : kFixtureNames) {
        const json recorded = readJson(fixture(name)).at("log").at("entries");
        const json entries = reportOf(name).at("entries");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const json &request = recorded[i].at("request");
            // The contains() calls must come first: operator[] on a const json needs the key to
            // exist. An empty text is exempt, since a null there hides nothing.
            if (request.contains("postData") && request["postData"].contains("text") &&
                !request["postData"]["text"].get<std::string>().empty() && entries[i]["requestBody"].is_null()) {
                // Here the original is the recorded string itself, not an object with a "base64"
                // member as for the PNG.
                EXPECT_EQ(entries[i].at("requestBodyOriginal"), request["postData"]["text"]) << name << " " << i;
            }
            // For these lists only the presence of "original" is checked, not its content. The
            // lookup on a const json also takes it that each report entry carries all four lists,
            // even empty ones.
            for (const char *list : {"requestHeaders", "requestCookies", "responseHeaders", "queryString"})
                for (const json &pair : entries[i][list])
                    if (pair.at("value").is_null()) {
                        EXPECT_TRUE(pair.contains("original")) << name << " " << i;
                    }
        }
    }
}

// --- jsonl ---

TEST(Jsonl, OneReportObjectPerLine) {
    const ProcessResult run = runHost({"--format", "jsonl", "har", kRecording});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json report = reportOf("chromium-visit.har");
    std::istringstream lines(run.out);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        json object = json::parse(line);
        EXPECT_EQ(object.at("conversion"), "convertTo");
        // "conversion" is the one member a line has beyond its report entry; with it gone, the
        // rest must be equal as a whole.
        object.erase("conversion");
        // A surplus line would index past the report's entries, so it stops the test; too few
        // lines are caught by the count after the loop.
        ASSERT_LT(count, report["entries"].size());
        EXPECT_EQ(object, report["entries"][count]) << count;
        ++count;
    }
    EXPECT_EQ(count, report["entries"].size());
    // getline yields the same lines whether or not the last one is terminated, so the final
    // newline needs a check of its own.
    EXPECT_EQ(run.out.back(), '\n');
}

// --- stderr: quiet unless asked ---

TEST(Quiet, NothingOnStderrByDefault) {
    for (const std::string &name : {std::string("chromium-visit.har"), std::string("mitmproxy-visit.har")}) {
        const ProcessResult run = runHost({"har", fixture(name)});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "") << name;
    }
}

TEST(Quiet, ReportFaultsAndAllWriteFailureReports) {
    const ProcessResult faults = runHost({"--report", "faults", "har", kRecording});
    // The option is given once as two arguments and once with '=', so both spellings are covered.
    const ProcessResult all = runHost({"--report=all", "har", kRecording});
    EXPECT_EQ(faults.exitStatus, 0);
    EXPECT_TRUE(contains(faults.err, "[level 2]")) << faults.err.substr(0, 400);
    EXPECT_FALSE(contains(faults.err, "[level 4]"));
    EXPECT_GT(all.err.size(), faults.err.size());
    // Failure reports go to stderr alone: how many are asked for must not change the converted
    // output.
    EXPECT_EQ(faults.out, all.out);
}

// convertFrom writes a trace line on every call, convertTo none.
TEST(Quiet, VerboseAddsTraceLines) {
    const ProcessResult quiet = runHost({"--encode", "har", kRecording});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.err, "");
    const ProcessResult run = runHost({"--verbose", "--encode", "har", kRecording});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(contains(run.err, "[level 4] URL encoding DFE: (common code) convertFrom")) << run.err.substr(0, 400);
    EXPECT_EQ(run.out, quiet.out);
}

// What went wrong stands apart from what the recording holds: a value that is
// not URL-encoded is left as recorded, which is no problem, and an empty
// field is not named at all.
TEST(Summary, OneLineWithEntriesConvertedValuesProblemsAndWhatWasLeftAsRecorded) {
    const ProcessResult run = runHost({"--summary", "har", kRecording});
    ASSERT_EQ(run.exitStatus, 0);
    const std::regex line(
        "dfe-convert: 17 entries; decoded: request headers [0-9]+, request cookies [0-9]+, "
        "request body [0-9]+, response headers [0-9]+, response body [0-9]+, search path [0-9]+, "
        "query parameters [0-9]+, form parameters [0-9]+; problems: cut at %00 1 entry; "
        "left as recorded, not URL-encoded: 17 calls\n");
    // regex_match has to cover all of stderr, so one extra line fails the test. The numbers of
    // converted values are left open, while the entry, problem and left-as-recorded counts are
    // fixed.
    EXPECT_TRUE(std::regex_match(run.err, line)) << run.err;
    EXPECT_FALSE(contains(run.err, "DFE")) << run.err;
    EXPECT_FALSE(contains(run.err, "empty entity field")) << run.err;
    // The query pairs of both /search entries and /api, the two form pairs.
    const std::smatch counts = [&] {
        // The match holds iterators into run.err, not copies of the text. It can leave the lambda
        // because run.err lives until the end of the test.
        std::smatch m;
        std::regex_search(run.err, m, std::regex("query parameters ([0-9]+), form parameters ([0-9]+)"));
        return m;
    }();
    EXPECT_GE(std::stoi(counts[1]), 8);
    EXPECT_EQ(std::stoi(counts[2]), 2);
    // Encoding says so; a lone surrogate read as U+FFFD is a problem of its entry.
    const ProcessResult encoded = runHost({"--summary", "--encode", "har", kRecording});
    EXPECT_TRUE(contains(encoded.err, "dfe-convert: 17 entries; encoded: request headers ")) << encoded.err;
    TempDir dir;
    // Each entry has one problem: the first holds the lone surrogate, the second the %00. The %41
    // in the first URL is an ordinary escape and must not be counted.
    const std::string replaced = dir.write(
        "s.har", R"({"log": {"entries": [{"request": {"url": "http://h/?a=%41", "headers": [{"name": "X", "value": "\ud800"}]}},
                                         {"request": {"url": "http://h/?b=c%00d"}}]}})");
    const ProcessResult problems = runHost({"--summary", "har", replaced});
    EXPECT_TRUE(contains(problems.err, "; problems: cut at %00 1 entry, lone surrogate replaced 1 entry; ")) << problems.err;
}

// On a terminal the summary comes without being asked; `script` gives the
// program one (stdout still goes to /dev/null).
TEST(Summary, ComesByItselfWhenStderrIsATerminal) {
    const std::string command = quoted(kProgram) + " har " + quoted(kRecording) + " > /dev/null";
    // With -e, script passes on the exit status of the command, and /dev/null takes its
    // transcript. The program's stderr is the terminal that script provides, so the summary
    // arrives in run.out, not run.err.
    const ProcessResult run = runProcess({"/usr/bin/script", "-qec", command, "/dev/null"});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "dfe-convert: 17 entries; decoded: ")) << run.out;
}

// --- --strict ---

struct StrictCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char *name;
    std::vector<std::string> options;
    std::string file;
    int exitStatus;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const StrictCase &c, std::ostream *os) { *os << c.name; }

class Strict : public testing::TestWithParam<StrictCase> {};

TEST_P(Strict, ExitsOneOnlyForTheFaultsThatCount) {
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.end(), {"har", fixture(GetParam().file)});
    const ProcessResult run = runHost(arguments);
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
    // --strict changes the exit status only: a run that exits 1 still writes its output.
    EXPECT_FALSE(run.out.empty());
}

// Real recordings carry 256 (header blocks, binary bodies) and 128 (empty
// fields) everywhere: neither means data was lost.
INSTANTIATE_TEST_SUITE_P(
    Policy, Strict,
    testing::Values(StrictCase{"default_chromium", {"--strict"}, "chromium-visit.har", 0},
                    StrictCase{"default_mitmproxy", {"--strict"}, "mitmproxy-visit.har", 0},
                    StrictCase{"default_crafted", {"--strict"}, "crafted-unknown-encoding.har", 0},
                    StrictCase{"explicit_default_set", {"--strict=4,8,16,32"}, "chromium-visit.har", 0},
                    StrictCase{"format_fault_counts", {"--strict=256"}, "chromium-visit.har", 1},
                    StrictCase{"in_a_list", {"--strict=4,256"}, "mitmproxy-visit.har", 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The empty field is on nearly every entry, and the plug-in never returns
// 2, 64 or 512: a run cannot be asked to fail on them.
TEST(StrictUsage, AFaultNoRunCanFailOnIsRefused) {
    // 256 alone is accepted, as the policy cases show, so "256,128" checks that one refused fault
    // in a list refuses the whole option.
    for (const char *option : {"--strict=128", "--strict=256,128", "--strict=2", "--strict=64", "--strict=512"}) {
        const ProcessResult run = runHost({option, "har", kRecording});
        EXPECT_EQ(run.exitStatus, 2) << option;
        // rfind with position 0 can match only at the start, which makes this a "starts with"
        // test.
        EXPECT_EQ(run.err.rfind("dfe-convert: --strict: ", 0), 0u) << option << run.err;
        EXPECT_TRUE(contains(run.err, " cannot fail a run: ")) << option << run.err;
        // The first newline is also the last character, so the message is exactly one line. For an
        // empty string both sides would be npos; the prefix check above rules that out.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << option << run.err;
        EXPECT_EQ(run.out, "") << option;
    }
}

TEST(StrictUsage, AFaultNumberThatIsNotOneBitIsRefused) {
    // 3 is two bits, 1 and 2, and "4,,8" has an empty item. 1024 is a single bit and is refused
    // all the same.
    for (const char *option : {"--strict=3", "--strict=abc", "--strict=", "--strict=4,,8", "--strict=1024"}) {
        const ProcessResult run = runHost({option, "har", kRecording});
        EXPECT_EQ(run.exitStatus, 2) << option;
        EXPECT_EQ(run.err.rfind("dfe-convert: ", 0), 0u) << option << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << option << run.err;
        EXPECT_EQ(run.out, "") << option;
    }
}

// --- -o FILE ---

TEST(OutputFile, HoldsWhatStdoutWouldAndNothingElseIsLeft) {
    TempDir dir;
    const std::string out = dir.file("out.har");
    const ProcessResult run = runHost({"--format", "har", "-o", out, "har", kRecording});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(out), runHost({"--format", "har", "har", kRecording}).out);
    // The directory held nothing before the run, so this also shows that no temporary file stays
    // behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.har"});
}

TEST(OutputFile, AFailedRunLeavesNoFile) {
    TempDir dir;
    // The text after the complete JSON document makes the run fail; the listing below then shows
    // neither an output file nor a temporary one.
    const std::string bad = dir.write("bad.har", readFile(kRecording) + "garbage");
    const ProcessResult run = runHost({"--output", dir.file("out.json"), "har", bad});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"bad.har"});
}

TEST(OutputFile, AFailedRunLeavesAnExistingFileUntouched) {
    TempDir dir;
    const std::string out = dir.write("out.json", "before\n");
    // The NUL needs a counted string: appended as the literal "\0" it would be an empty C string
    // and add nothing.
    const std::string bad = dir.write("bad.har", readFile(kRecording) + std::string(1, '\0'));
    const ProcessResult run = runHost({"-o", out, "har", bad});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(readFile(out), "before\n");
    EXPECT_EQ(dir.names().size(), 2u);
}

TEST(OutputFile, RawModeWritesTheConvertedBytes) {
    TempDir dir;
    const std::string out = dir.file("raw.out");
    const ProcessResult run = runHost({"-o", out, "raw"}, "a%20b%2Bc");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // %20 becomes a blank and %2B a plus, and no newline is added after the converted bytes.
    EXPECT_EQ(readFile(out), "a b+c");
}

// The output is written through a private temporary file, but appears with
// the mode any new file gets under the umask of the run.
TEST(OutputFile, AppearsWithTheModeOfANewFile) {
    const struct {
        const char *umask;
        // Each mode is 0666 without the bits of the umask: 0666 with 027 taken out gives 0640.
        mode_t mode;
    } cases[] = {{"022", 0644}, {"027", 0640}, {"002", 0664}};
    for (const auto &c : cases) {
        TempDir dir;
        // The umask is set in the shell that starts the program, so the test process keeps its
        // own. The cd makes the relative out.txt land in the temporary directory, and the && chain
        // starts the program only if both steps worked.
        const ProcessResult run = runHostRedirected(
            {"-o", "out.txt", "raw"}, "< /dev/null",
            "cd " + quoted(dir.path()) + " && umask " + c.umask + " && ");
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        struct stat status;
        // status is filled only when stat succeeds, so a failure must end the test before the mode
        // is read.
        ASSERT_EQ(stat(dir.file("out.txt").c_str(), &status), 0);
        // st_mode also carries the file type; the mask leaves just the permission bits.
        EXPECT_EQ(status.st_mode & 0777, c.mode) << "umask " << c.umask;
    }
}

// --- --version ---

TEST(Version, PrintsTheProjectVersion) {
    const ProcessResult run = runHost({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    // DFE_VERSION is joined to its neighbours as adjacent string literals, so the build must
    // define it with its quotes.
    EXPECT_EQ(run.out, "dfe-convert " DFE_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
