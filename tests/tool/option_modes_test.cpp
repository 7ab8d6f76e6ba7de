// Which modes read which option, as --help says and the program enforces:
// an option given in a mode that does not read it is one usage line.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

const std::string kExampleHar = std::string(DFE_EXAMPLES_DIR) + "/exchange.har";
const std::string kExampleHttp = std::string(DFE_EXAMPLES_DIR) + "/exchange.http";
// These strings do two jobs: reads() compares against them, and both parameterized tests look for
// them word for word in the program's output. Rewording one means the refusal and the help must
// change with it.
const std::string kAllModes = "all modes", kRawMode = "raw mode", kEntryModes = "har and http modes";

struct ModeOption {
    const char *name;  // as --help and the refusal spell it
    // The arguments the run needs, which can be more than the option itself: the --settings row
    // passes --config-dir as well.
    std::vector<std::string> given;
    std::string readIn;  // one of kAllModes, kRawMode, kEntryModes
};

// Lets gtest name a failing parameter by its option instead of dumping the bytes of the struct.
void PrintTo(const ModeOption &c, std::ostream *os) { *os << c.name; }

// The arguments of a run in `mode` on the examples; stdin is "a+b".
std::vector<std::string> runIn(const std::string &mode, std::vector<std::string> arguments) {
    // The options come first, then the mode, then its file. A raw run gets no file, so its input
    // is stdin.
    arguments.push_back(mode);
    if (mode == "har") arguments.push_back(kExampleHar);
    if (mode == "http") arguments.push_back(kExampleHttp);
    return arguments;
}

bool reads(const std::string &readIn, const std::string &mode) {
    // Outside "all modes" the two comparisons must agree. For a raw option, raw gives true == true
    // and har gives true == false; for an option of the entry modes, har gives false == false, so
    // it is read.
    return readIn == kAllModes || (readIn == kRawMode) == (mode == "raw");
}

// Must stay above kModeOptions: strings in one source file are initialized in the order they are
// defined, and the table copies this one.
const std::string kPlugin = DFE_PLUGIN_PATH;

// The one table behind both parameterized tests. Short and long spellings have rows of their own
// because the refusal repeats the spelling that was given.
const ModeOption kModeOptions[] = {
    {"--decode", {"--decode"}, kAllModes},
    {"--encode", {"--encode"}, kAllModes},
    {"--format", {"--format", "report"}, kEntryModes},
    {"-o", {"-o", "/dev/null"}, kAllModes},
    {"--output", {"--output", "/dev/null"}, kAllModes},
    {"-r", {"-r"}, kEntryModes},
    {"--recursive", {"--recursive"}, kEntryModes},
    {"--entries", {"--entries", "0"}, kEntryModes},
    {"--match", {"--match", "example"}, kEntryModes},
    {"--field", {"--field", "searchPath"}, kRawMode},
    {"--exact", {"--exact"}, kRawMode},
    {"--report", {"--report", "none"}, kAllModes},
    {"--verbose", {"--verbose"}, kAllModes},
    {"--summary", {"--summary"}, kEntryModes},
    {"--strict", {"--strict"}, kAllModes},
    {"--jobs", {"--jobs", "2"}, kEntryModes},
    {"--plugin", {"--plugin", kPlugin}, kAllModes},
    {"--config-dir", {"--config-dir", "/nonexistent"}, kAllModes},
    {"--settings", {"--config-dir", "/nonexistent", "--settings", "x.ini"}, kAllModes},
};

class OptionModes : public testing::TestWithParam<ModeOption> {};

TEST_P(OptionModes, AreReadInTheirModesAndRefusedInTheOthers) {
    const ModeOption &option = GetParam();
    for (const std::string mode : {"raw", "har", "http"}) {
        const ProcessResult run = runHost(runIn(mode, option.given), "a+b");
        if (reads(option.readIn, mode)) {
            EXPECT_EQ(run.exitStatus, 0) << mode << ": " << run.err;
        } else {
            EXPECT_EQ(run.exitStatus, 2) << mode;
            // The whole of stderr is compared, so a second line fails too. For -r in raw mode it
            // must be exactly "dfe-convert: -r is for har and http modes only" and a newline.
            EXPECT_EQ(run.err, "dfe-convert: " + std::string(option.name) + " is for " + option.readIn + " only\n")
                << mode;
        }
    }
}

TEST_P(OptionModes, AreSaidInTheHelpWithTheirModes) {
    const std::string help = runHost({"--help"}).out;
    // The option's block: its line and the more indented ones under it, joined.
    const std::string name = GetParam().name;
    std::istringstream lines(help);
    std::string line, block;
    bool inBlock = false;
    // An option line is indented by exactly two spaces and may put a short form before the long
    // one. The trailing .* is needed because regex_match has to cover the whole line.
    const std::regex optionLine("^  (-[a-z], )?(--[a-z-]+|-[a-z])\\b.*");
    while (std::getline(lines, line)) {
        if (std::regex_match(line, optionLine)) {
            // The blank before the name and the character after it keep "-r" from being found
            // inside "--recursive". A line starting "  -r, --recursive " opens the block for both
            // spellings.
            inBlock = line.find(" " + name + " ") != std::string::npos ||
                      line.find(" " + name + ",") != std::string::npos ||
                      line.find(" " + name + "[") != std::string::npos;
        } else if (line.rfind("    ", 0) != 0) {
            // Lines indented by four or more leave inBlock as it is, so they continue the block; a
            // heading or an empty line ends it.
            inBlock = false;
        }
        if (inBlock) block += " " + line;
    }
    // Squeezing the blanks lets a phrase that the help wraps over two indented lines be found as
    // one.
    block = std::regex_replace(block, std::regex(" +"), " ");
    ASSERT_FALSE(block.empty()) << name;
    EXPECT_TRUE(contains(block, "default")) << block;
    // The closing parenthesis pins the modes to the end of the bracketed remark, as in " raw
    // mode)".
    EXPECT_TRUE(contains(block, " " + GetParam().readIn + ")")) << block;
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionModes, testing::ValuesIn(kModeOptions), [](const auto &info) {
        std::string name = info.param.name;
        // gtest does not accept dashes in test names, so "--config-dir" becomes "configdir". The
        // shortened names must still differ from each other.
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

TEST(OptionModesFirstRefused, IsTheFirstGiven) {
    // Raw mode reads neither --summary nor --jobs, yet only the first one given is reported.
    const ProcessResult run = runHost({"--summary", "--jobs", "2", "raw"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: --summary is for har and http modes only\n");
}

TEST(OptionModesStdin, IsADashInEveryMode) {
    const std::string har = readFile(kExampleHar), http = readFile(kExampleHttp);
    // Output from stdin must equal output from the file, so nothing in it may depend on the file's
    // name.
    EXPECT_EQ(runHost({"har", "-"}, har).out, runHost({"har", kExampleHar}).out);
    EXPECT_EQ(runHost({"http", "-"}, http).out, runHost({"http", kExampleHttp}).out);
    EXPECT_EQ(runHost({"raw", "-"}, "a+b").out, "a b");
}

// The trace lines of a conversion are those of an encode.
TEST(OptionModesVerbose, ShowsTraceLinesOfAnEncodeOnly) {
    const ProcessResult decode = runHost({"--verbose", "raw"}, "a+b");
    const ProcessResult encode = runHost({"--verbose", "--encode", "raw"}, "a b");
    EXPECT_FALSE(contains(decode.err, "[level 4]")) << decode.err;
    EXPECT_TRUE(contains(encode.err, "[level 4] URL encoding DFE: (common code) convertFrom: ")) << encode.err;
}

TEST(Help, IsTheSameForHAndHelpAndFitsInEightyColumns) {
    const ProcessResult help = runHost({"--help"});
    EXPECT_EQ(runHost({"-h"}).out, help.out);
    std::istringstream lines(help.out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LT(line.size(), 80u) << line;
}

TEST(Help, SaysStdinTheExitStatusesAndWhatSettingsNeeds) {
    const std::string help = runHost({"--help"}).out;
    // The pieces that contain a newline also pin where the help breaks its lines, so rewrapping
    // the text can fail here.
    for (const char *text :
         {"In every mode a FILE of '-' is stdin.", "needs --config-dir", "so a decode shows\n",
          "which replace that\n", "Exit status:\n  0   it ran\n", "\n  1   raw mode's field did not convert",
          "\n  2   bad usage, unreadable or malformed input"})
        EXPECT_TRUE(contains(help, text)) << text;
}

#ifdef DFE_MAN_PAGE
// The option names of the help's lines "  -x, --name ..." in their order.
std::vector<std::string> helpOptionNames(const std::string &help) {
    std::vector<std::string> names;
    // Group 1 takes in both spellings and leaves out the value, giving entries such as "-o,
    // --output".
    const std::regex optionLine("^  ((-[a-z], )?(--[a-z-]+|-[a-z]))");
    std::istringstream lines(help);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_search(line, match, optionLine)) names.push_back(match[1]);
    return names;
}

// The option names of the page's tags (the line after each .TP), in order.
std::vector<std::string> manOptionNames(const std::string &page) {
    std::vector<std::string> names;
    std::istringstream lines(page);
    std::string line;
    bool tag = false;
    while (std::getline(lines, line)) {
        if (tag) {
            // Font changes go first, then escaped dashes become plain ones: "\fB\-o\fR,
            // \fB\-\-output\fR" turns into "-o, --output", the form helpOptionNames returns.
            std::string text = std::regex_replace(line, std::regex("\\\\f[BIR]"), "");
            text = std::regex_replace(text, std::regex("\\\\-"), "-");
            std::smatch match;
            if (std::regex_search(text, match, std::regex("^((-[a-z], )?(--[a-z-]+|-[a-z]))")))
                names.push_back(match[1]);
        }
        // Set after the line has been used, so the flag applies to the next line only. Tags that
        // are not options fail the search above and are skipped.
        tag = line == ".TP";
    }
    return names;
}

TEST(ManPage, ListsTheOptionsOfTheHelpInItsOrder) {
    const std::vector<std::string> help = helpOptionNames(runHost({"--help"}).out);
    const std::vector<std::string> page = manOptionNames(readFile(DFE_MAN_PAGE));
    // Without a lower bound, two empty lists would compare equal and the test would pass when
    // neither pattern matched.
    EXPECT_GE(help.size(), 19u);
    EXPECT_EQ(page, help);
}
#endif

}  // namespace
