// The command line's promises, each through the real program: what it refuses
// before it touches anything, what its messages look like, that its output
// does not depend on its threads, and what --strict says.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// The tests below only read this recording. The one that names its input as the output works on a
// copy in its own scratch folder.
const std::string kRecording = fixture("chromium-visit.har");

// A HAR document of the given entries, written one a line so that positions
// can be told apart.
std::string harOfEntries(const std::vector<std::string> &entries) {
    std::string text = "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"},\n\"entries\": [\n";
    // The comma goes before the line break, so each entry starts at column 1. An empty list still
    // gives a valid document.
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? ",\n" : "") + entries[i];
    return text + "\n]}}\n";
}

// The URL goes through the JSON writer, which escapes quotes, backslashes and control characters.
// Percent escapes and blanks pass unchanged, so the program meets them as written in the test.
std::string getEntry(const std::string &url) {
    return "{\"request\": {\"method\": \"GET\", \"url\": " + json(url).dump() + "}, \"response\": {}}";
}

// The MIME type and the text are plain strings that get escaped here. `headers` is JSON text
// pasted in as it is, so it must already be a valid array.
std::string formEntry(const std::string &mimeType, const std::string &text,
                      const std::string &headers = "[]") {
    return "{\"request\": {\"method\": \"POST\", \"url\": \"http://h.example/\", \"headers\": " + headers +
           ", \"postData\": {\"mimeType\": " + json(mimeType).dump() + ", \"text\": " + json(text).dump() +
           "}}, \"response\": {}}";
}

// Sorting makes two listings of a folder comparable with ==, whatever order the names came in.
std::vector<std::string> sortedNames(const TempDir &dir) {
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
}

// Counts line ends, so a last line without one is not counted. A result of 1 together with a match
// on the ending "\n" means exactly one complete line.
std::size_t lineCount(const std::string &text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// --- -o naming the input file ---

struct SameFile {
    // This becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char *name;
    // Makes the input in `dir` and answers the arguments and redirections of
    // a run whose output is that input under some name.
    std::vector<std::string> (*arguments)(const TempDir &dir, std::string &redirections);
};

// Names the case in GoogleTest's messages. Without it a struct that has no stream operator is
// printed as raw bytes.
void PrintTo(const SameFile &c, std::ostream *os) { *os << c.name; }

class OutputOverInput : public testing::TestWithParam<SameFile> {};

TEST_P(OutputOverInput, IsRefusedBeforeAnythingIsReadOrWritten) {
    TempDir dir;
    // A copy of the recording, so that a run which did overwrite its input would spoil only the
    // scratch folder.
    const std::string input = dir.write("in.har", readFile(kRecording));
    std::string redirections;
    // This call may add links or a subfolder to the scratch folder, so it has to come before the
    // listing that the end state is compared with.
    const std::vector<std::string> arguments = GetParam().arguments(dir, redirections);
    const std::vector<std::string> namesBefore = sortedNames(dir);
    // The plug-in named is not there: the refusal comes before it is loaded.
    std::vector<std::string> withPlugin = {"--plugin", "/nonexistent/plugin.so"};
    // The plug-in option goes in front of the case's own arguments, so a program that acted on
    // options as it met them would complain about the plug-in first.
    withPlugin.insert(withPlugin.end(), arguments.begin(), arguments.end());
    // The change of folder makes the relative names in the cases, such as "./in.har", mean the
    // copy in the scratch folder.
    const ProcessResult run = runHostRedirected(withPlugin, redirections, "cd " + quoted(dir.path()) + " && ");
    // Status 2 is what these tests expect when the command line, the input or the output cannot be
    // used. Status 1 is kept for a run whose conversion failed.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    // Exactly one line: a second message, about the missing plug-in for instance, fails here.
    ASSERT_EQ(lineCount(run.err), 1u) << run.err;
    // Only the end of the message is compared, because the name in front of it differs from case
    // to case.
    EXPECT_TRUE(contains(run.err, ": is the input file; write the output to another file\n")) << run.err;
    EXPECT_EQ(readFile(input), readFile(kRecording));
    EXPECT_EQ(sortedNames(dir), namesBefore) << "no temporary file is left";
}

// Each case reaches one file by two routes. Comparing the names as text would catch only those
// where both are spelled alike; the others need paths resolved, links followed or the identity of
// the file itself compared. The cases also vary the spelling of the option: -o, --output NAME and
// --output=NAME.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputOverInput,
    testing::Values(
        SameFile{"same_path", [](const TempDir &dir, std::string &) {
                     return std::vector<std::string>{"-o", dir.file("in.har"), "har", dir.file("in.har")};
                 }},
        SameFile{"relative_and_absolute", [](const TempDir &dir, std::string &) {
                     return std::vector<std::string>{"-o", "./in.har", "har", dir.file("in.har")};
                 }},
        SameFile{"through_another_folder", [](const TempDir &dir, std::string &) {
                     // The folder has to exist, because the system resolves "sub/.." by walking
                     // through it.
                     fs::create_directory(dir.file("sub"));
                     return std::vector<std::string>{"--output", "sub/../in.har", "har", "in.har"};
                 }},
        SameFile{"symbolic_link", [](const TempDir &dir, std::string &) {
                     fs::create_symlink(dir.file("in.har"), dir.file("link.har"));
                     return std::vector<std::string>{"-o", dir.file("link.har"), "har", dir.file("in.har")};
                 }},
        SameFile{"hard_link", [](const TempDir &dir, std::string &) {
                     // A hard link is no link to follow: both names are equal owners of one file,
                     // so resolving paths leaves them different. Only the device and inode numbers
                     // agree.
                     fs::create_hard_link(dir.file("in.har"), dir.file("other.har"));
                     return std::vector<std::string>{"--output=other.har", "har", "in.har"};
                 }},
        SameFile{"stdin_redirected_from_it", [](const TempDir &dir, std::string &redirections) {
                     // The shell opens the file and the program sees only "-", so no input name
                     // exists to compare with the output's.
                     redirections = "< " + quoted(dir.file("in.har"));
                     return std::vector<std::string>{"-o", dir.file("in.har"), "har", "-"};
                 }},
        SameFile{"raw_mode", [](const TempDir &, std::string &) {
                     return std::vector<std::string>{"--encode", "-o", "in.har", "raw", "in.har"};
                 }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OutputOverInputFifo, IsRefusedWithoutOpeningIt) {
    // Opening a FIFO to read waits for a writer: a run that read before it
    // checked would hang here until the timeout.
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // If the program does block, timeout ends it and exits with 124 instead of 2, so the test
    // fails rather than stalls. The exec puts timeout in the shell's place.
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c", "exec timeout 20 " + quoted(kProgram) + " -o " + quoted(fifo) + " raw " + quoted(fifo)});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + fifo + ": is the input file; write the output to another file\n");
}

// The counterpart of the refusals: an output beside the input, in the same folder, is accepted.
TEST(OutputOverInputOtherFile, IsWritten) {
    TempDir dir;
    const std::string input = dir.write("in.txt", "a+b\n");
    const ProcessResult run = runHost({"-o", dir.file("out.txt"), "raw", input});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The plus decodes to a blank, and the line end of the input is not part of the field, so
    // "a+b\n" gives three bytes.
    EXPECT_EQ(readFile(dir.file("out.txt")), "a b");
}

TEST(OutputToAPipe, IsWrittenIntoAndStaysAPipe) {
    // A file renamed over a device or a FIFO would take its place (as root,
    // over /dev/null too).
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // In the script $0 is the program and $1 the FIFO. Opening a FIFO for writing waits for a
    // reader, so cat has to run in the background first. The final wait lets cat finish, so that
    // the ".got" file is complete before it is read, and both sides have a time limit.
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c", "timeout 20 cat \"$1\" > \"$1.got\" & printf 'a+b' | timeout 20 \"$0\" -o \"$1\" raw; wait",
         kProgram,
         fifo});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(readFile(fifo + ".got"), "a b");
    struct stat status;
    // lstat looks at the name itself and does not follow a link, so anything put in the FIFO's
    // place shows up here.
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(sortedNames(dir), (std::vector<std::string>{"pipe", "pipe.got"}));
}

TEST(OutputThroughALink, ReplacesTheFileItNamesAndKeepsTheLink) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    // The target lies in another folder than the link. A program that renamed its result over
    // "link.txt" would replace the link and leave "old" in the target.
    const std::string target = dir.write("real/target.txt", "old");
    fs::create_symlink(target, dir.file("link.txt"));
    const ProcessResult run = runHost({"-o", dir.file("link.txt"), "raw"}, "a+b");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(readFile(target), "a b");
    // The listing of the top folder would also show a temporary file left beside the link.
    EXPECT_EQ(sortedNames(dir), (std::vector<std::string>{"link.txt", "real"}));
}

// A link to nothing yet: the file it names is made, and the link stays.
struct DanglingLink {
    const char *name;
    std::string target;  // what the link holds; "DIR/" stands for the scratch folder
    bool chained;        // real/second is a link to real/new.txt
};

void PrintTo(const DanglingLink &c, std::ostream *os) { *os << c.name; }

class OutputThroughADanglingLink : public testing::TestWithParam<DanglingLink> {};

TEST_P(OutputThroughADanglingLink, MakesTheFileItNamesAndKeepsTheLink) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    std::string target = GetParam().target;
    // substr(3) drops "DIR" and keeps the slash, so "DIR/real/new.txt" becomes the scratch
    // folder's path followed by "/real/new.txt". The scratch folder's name is known only at run
    // time, hence the placeholder.
    if (target.rfind("DIR/", 0) == 0) target = dir.path() + target.substr(3);
    // A symbolic link can be made before its target exists. A relative target counts from the
    // folder that holds the link, not from the working folder.
    fs::create_symlink(target, dir.file("link.txt"));
    // In the chained case link.txt leads to real/second, which leads to real/new.txt. "new.txt"
    // counts from real/, so a program that resolved it against the top folder would make the file
    // in the wrong place.
    if (GetParam().chained) fs::create_symlink("new.txt", dir.file("real/second"));
    std::vector<std::string> expectedInReal = {"new.txt"};
    if (GetParam().chained) expectedInReal.push_back("second");
    for (const std::vector<std::string> &mode :
         {std::vector<std::string>{"raw"}, std::vector<std::string>{"--format", "har", "har", kRecording}}) {
        // The file made by the first mode would leave the link no longer dangling for the second.
        // In the first round there is nothing to remove, which is no error.
        fs::remove(dir.file("real/new.txt"));
        std::vector<std::string> arguments = {"-o", dir.file("link.txt")};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        const ProcessResult run = runHost(arguments, "a+b");
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
        // A mode of one word is raw mode, which converts the "a+b" from standard input. For the
        // HAR mode the expected text is what the same arguments print without -o.
        EXPECT_EQ(readFile(dir.file("real/new.txt")), mode.size() == 1 ? "a b" : runHost(mode).out);
        EXPECT_EQ(sortedNames(dir), (std::vector<std::string>{"link.txt", "real"}));
        std::vector<std::string> inReal;
        // The temporary file would most likely stand beside the real target, so this folder is
        // listed as well as the top one. Directory iteration has no fixed order, hence the sort.
        for (const auto &entry : fs::directory_iterator(dir.file("real"))) inReal.push_back(entry.path().filename());
        std::sort(inReal.begin(), inReal.end());
        EXPECT_EQ(inReal, expectedInReal) << "no temporary file is left";
        if (GetParam().chained) {
            EXPECT_TRUE(fs::is_symlink(dir.file("real/second")));
        }
    }
}

// The three cases are an absolute target, a target relative to the link, and a link that leads to
// another link which itself dangles.
INSTANTIATE_TEST_SUITE_P(
    Links, OutputThroughADanglingLink,
    testing::Values(DanglingLink{"absolute", "DIR/real/new.txt", false},
                    DanglingLink{"relative_to_the_link", "real/new.txt", false},
                    DanglingLink{"through_a_second_link", "real/second", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OutputThroughADanglingLink, WhoseFileCannotBeMadeIsOneLineNamingBoth) {
    TempDir dir;
    fs::create_symlink("missing/new.txt", dir.file("link.txt"));
    const ProcessResult run = runHost({"-o", dir.file("link.txt"), "raw"}, "a+b");
    EXPECT_EQ(run.exitStatus, 2);
    // The link holds the relative "missing/new.txt", but the message shows it resolved against the
    // link's folder, so the user can see which path failed. The missing folder is not created
    // either, as the listing below shows.
    EXPECT_EQ(run.err, "dfe-convert: " + dir.file("link.txt") + " (a link to " + dir.path() +
                           "/missing/new.txt): No such file or directory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(sortedNames(dir), (std::vector<std::string>{"link.txt"}));
}

// --- -o on another file system than the working folder ---

TEST(OutputOnAnotherFileSystem, GoesThroughATemporaryFileBesideTheTarget) {
    struct stat shm, tmp;
    TempDir dir;
    // A rename works only within one file system, so a temporary file made in the wrong place
    // would fail to become the target. The test means something only if the two folders are on
    // different devices, hence the comparison of st_dev.
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/dev/shm/dfe-convert-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string shmDir = pattern;
    const std::string expected = runHost({"--format", "har", "har", kRecording}).out;
    // The target on tmpfs, the working folder on the other file system; then
    // the other way round, with a relative target.
    const ProcessResult toShm = runHostRedirected({"--format", "har", "-o", shmDir + "/out.har", "har", kRecording},
                                                  "", "cd " + quoted(dir.path()) + " && ");
    // This run replaces the out.har that the run before made in the same folder, so that folder
    // still holds a single name after both.
    const ProcessResult fromShm = runHostRedirected({"--format", "har", "-o", "out.har", "har", kRecording}, "",
                                                    "cd " + quoted(shmDir) + " && ");
    const ProcessResult intoDir = runHostRedirected({"--format", "har", "-o", dir.file("out.har"), "har", kRecording},
                                                    "", "cd " + quoted(shmDir) + " && ");
    // The folder under /dev/shm is not a TempDir and has to be removed by hand. Its text and names
    // are therefore collected first and checked after the removal, where a failed expectation
    // cannot leave it behind.
    const std::string shmText = readFile(shmDir + "/out.har");
    std::vector<std::string> shmNames;
    for (const auto &entry : fs::directory_iterator(shmDir)) shmNames.push_back(entry.path().filename());
    fs::remove_all(shmDir);
    for (const ProcessResult *run : {&toShm, &fromShm, &intoDir}) {
        EXPECT_EQ(run->exitStatus, 0) << run->err;
        EXPECT_EQ(run->err, "");
    }
    EXPECT_EQ(shmText, expected);
    EXPECT_EQ(readFile(dir.file("out.har")), expected);
    EXPECT_EQ(shmNames, std::vector<std::string>{"out.har"}) << "no temporary file is left";
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.har"}) << "no temporary file is left";
}

// --- failure reports: in entry order, after the entry's index and URL ---

// Entries of very different sizes, so that threads finish them out of order.
std::string entriesOfMixedSizes(const TempDir &dir) {
    std::vector<std::string> entries;
    for (int i = 0; i < 48; ++i) {
        // A search path without '=' converts as a whole; a blank does not.
        const std::string word = i % 3 == 0 ? std::string(200000, 'a') + "%20" : "x%20y";
        // The entry's number is part of its URL, so a report can be matched to its entry by both
        // the index and the URL.
        std::string url = "http://h.example/" + std::to_string(i) + "?" + word;
        // Entries 1, 5, 9 up to 45 get a raw blank, which does not decode. Entries 9, 21, 33 and
        // 45 are also among the long ones, so a short failing entry such as 13 can finish before
        // the long entry 9.
        if (i % 4 == 1) url += "+a b";
        entries.push_back(getEntry(url));
    }
    return dir.write("mixed.har", harOfEntries(entries));
}

TEST(FailureReports, BeginWithTheEntrysIndexAndUrlInEntryOrder) {
    TempDir dir;
    const std::string path = entriesOfMixedSizes(dir);
    const ProcessResult run = runHost({"--report", "faults", "--jobs", "8", "har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Each report is its first line "entry N URL: [level 2] ..." and a dump.
    std::vector<std::size_t> indexes;
    std::size_t start = 0;
    // Takes one complete line at a time and starts again after its line end; text after the last
    // line end is ignored.
    for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = run.err.substr(start, end - start);
        // The lines of a dump carry no level, so they are passed over and only first lines are
        // checked.
        if (!contains(line, "[level 2]")) continue;
        ASSERT_EQ(line.rfind("entry ", 0), 0u) << line;
        // "entry " is six characters long; stoul reads the digits after it and stops at the blank.
        const std::size_t index = std::stoul(line.substr(6));
        const std::string url = "http://h.example/" + std::to_string(index) + "?";
        // The URL must follow the index and one blank. For entry 45 that is position 6 + 2 + 1 =
        // 9.
        EXPECT_EQ(line.find(url), 6 + std::to_string(index).size() + 1) << line;
        EXPECT_TRUE(contains(line, ": [level 2] URL encoding DFE: Conversion of ")) << line;
        indexes.push_back(index);
    }
    // Must stop the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(indexes.empty());
    // Equal neighbours count as sorted, so an entry may report more than one failure.
    EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end()));
    // Entries 1, 5, 9, ... carry the value that does not decode.
    EXPECT_EQ(indexes.front(), 1u);
    EXPECT_EQ(indexes.back(), 45u);
}

TEST(FailureReports, OneThreadAndEightWriteTheSameBytes) {
    TempDir dir;
    const std::vector<std::string> files = {entriesOfMixedSizes(dir), kRecording, fixture("mitmproxy-visit.har")};
    for (const std::string &file : files) {
        for (const char *format : {"report", "jsonl", "har"}) {
            // The two runs of a pair differ in nothing but the number of jobs. Reports, summary
            // and strict line are all switched on, so their order against one another is compared
            // too.
            const auto runWith = [&](const char *jobs) {
                return runHost({"--report", "all", "--summary", "--strict=256", "--format", format, "--jobs", jobs,
                                "har", file});
            };
            const ProcessResult one = runWith("1");
            const ProcessResult eight = runWith("8");
            // The statuses are compared with each other and not with a fixed value, since --strict
            // may fail a run of these files.
            EXPECT_EQ(one.exitStatus, eight.exitStatus);
            EXPECT_EQ(one.out, eight.out) << file << " " << format;
            EXPECT_EQ(one.err, eight.err) << file << " " << format;
            // Makes sure there was a failure to report; two empty error streams would be equal and
            // prove nothing about order.
            EXPECT_TRUE(contains(one.err, "[level 2]")) << file;
        }
    }
}

TEST(FailureReports, FollowTheEntrysWarningsAndShowItsUrlPrintable) {
    TempDir dir;
    const std::string entry =
        "{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/\\u001b[2J?a b\"}, \"response\": "
        "{\"content\": {\"text\": \"x\", \"encoding\": \"gzip\"}}}";
    const std::string path = dir.write("warned.har", harOfEntries({entry}));
    const ProcessResult run = runHost({"--report", "faults", "har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string warning = "dfe-convert: warning: " + path + ":3:1: at /log/entries/0/response/content/encoding: "
                                "unknown encoding \"gzip\", body left unconverted\n";
    // The warning must be the very beginning of the output, and the report must follow directly
    // after its line end.
    ASSERT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
    const std::string report = "entry 0 http://h.example/\\x1B[2J?a b: [level 2] URL encoding DFE: Conversion of ";
    // Only as much as the expected beginning is compared; the rest of the report is left open.
    EXPECT_EQ(run.err.substr(warning.size(), report.size()), report);
}

TEST(FailureReports, RawModeKeepsThePlainLoggerLine) {
    const ProcessResult run = runHost({"--report", "faults", "raw"}, "a b");
    // Raw mode has no entries, so the line starts with the level and carries neither index nor
    // URL.
    EXPECT_EQ(run.err.rfind("[level 2] URL encoding DFE: Conversion of  buffer  failed.", 0), 0u) << run.err;
}

// --- --strict names the entry and the fault that failed the run ---

TEST(StrictFailure, NamesTheFirstEntryAndItsFaultsOnOneLine) {
    TempDir dir;
    // Entry 0 decodes, while entries 1 and 2 both carry a raw blank. With eight threads entry 2
    // may finish first, yet entry 1 must be the one named.
    const std::string path = dir.write(
        "strict.har", harOfEntries({getEntry("http://h.example/a?x%20y"), getEntry("http://h.example/b?a b"),
                                    getEntry("http://h.example/c?c d")}));
    for (const char *jobs : {"1", "8"}) {
        const ProcessResult run = runHost({"--strict=256", "--jobs", jobs, "har", path});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err,
                  "dfe-convert: --strict: entry 1 (http://h.example/b?a b) carried fault 256 "
                  "(DFE incorrect input data format)\n");
    }
    // Nothing counted, nothing said.
    const ProcessResult plain = runHost({"--strict", "har", path});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.err, "");
}

// libcurl's unescape preloaded away: every decode is an engine failure (16),
// which plain --strict counts.
ProcessResult runWithFailingEngine(const std::vector<std::string> &arguments) {
    // The settings are exported ahead of the command in the same shell. AddressSanitizer refuses
    // to start when another library is loaded before its runtime, so that check is turned off;
    // options already set in the environment are kept in front.
    const std::string before = "LD_PRELOAD=" + quoted(DFE_FAILING_UNESCAPE) +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:verify_asan_link_order=0\"; "
                               "export LD_PRELOAD ASAN_OPTIONS; ";
    return runHostRedirected(arguments, "", before);
}

TEST(StrictFailure, PlainStrictFailsOnAnEngineFailure) {
    TempDir dir;
    const std::string path = dir.write("engine.har", harOfEntries({getEntry("http://h.example/?b%20c")}));
    const ProcessResult strict = runWithFailingEngine({"--strict", "har", path});
    EXPECT_EQ(strict.exitStatus, 1) << strict.err;
    // The whole error output is compared, so the strict line must be the only one.
    EXPECT_EQ(strict.err, "dfe-convert: --strict: entry 0 (http://h.example/?b%20c) carried fault 16 "
                          "(DFE conversion engine failed)\n");
    // The search path's decode is the one that failed. The parameter's name
    // failed too, which its list answers with 1: a list result never
    // carries an element's own fault.
    const json entry = json::parse(strict.out)["entries"][0];
    EXPECT_EQ(entry["result"]["faults"],
              json::array({"DFE conversion engine failed", "DFE empty entity field"}));
    EXPECT_EQ(entry["parametersResult"]["faults"],
              json::array({"DFE conversion failed", "DFE empty entity field"}));
    // A name that failed to decode is null, and the text as sent stays available beside it.
    EXPECT_EQ(entry["queryString"][0]["name"], nullptr);
    EXPECT_EQ(entry["queryString"][0]["originalName"], "b%20c");
    // Without --strict it ran, and said so.
    EXPECT_EQ(runWithFailingEngine({"har", path}).exitStatus, 0);
    // Several faults counted: all of them named.
    const ProcessResult named = runWithFailingEngine({"--strict=1,16", "har", path});
    EXPECT_EQ(named.exitStatus, 1);
    EXPECT_EQ(named.err, "dfe-convert: --strict: entry 0 (http://h.example/?b%20c) carried faults 1 "
                         "(DFE conversion failed), 16 (DFE conversion engine failed)\n");
    // A list replaces the default set: without 16 the engine failure is not counted.
    EXPECT_EQ(runWithFailingEngine({"--strict=256", "har", path}).exitStatus, 0);
    // Raw mode: the field did not convert.
    const ProcessResult raw = runWithFailingEngine({"raw"});
    EXPECT_EQ(raw.exitStatus, 0) << "an empty field converts to nothing: " << raw.err;
}

TEST(StrictFailure, RawModeFailsOnAnEngineFailure) {
    // Called through runProcess because this run needs text on standard input. In the script $0 is
    // the program and $1 the preloaded library.
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c",
         "LD_PRELOAD=\"$1\" ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:verify_asan_link_order=0\" exec \"$0\" raw",
         kProgram, DFE_FAILING_UNESCAPE},
        "a%20b\n");
    // Raw mode fails on an engine failure even without --strict, and it prints no partial output.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    // The number is the sum of its faults: 16 for the failed engine and 128 for the empty field
    // make 144, or 0x90.
    EXPECT_EQ(run.err, "result 144 (0x90): kinds [] faults [ DFE conversion engine failed  DFE empty entity field ]\n");
}

// --- messages: every byte that is not printable as \xNN ---

struct BadByte {
    const char *name;
    // A std::string and not a char pointer, because some of the documents contain a NUL.
    std::string document;
    // What follows "PATH:" in the message, beginning with the line and column of the bad byte.
    std::string expectedProblem;
};

void PrintTo(const BadByte &c, std::ostream *os) { *os << c.name; }

class MessageBytes : public testing::TestWithParam<BadByte> {};

TEST_P(MessageBytes, AreEscaped) {
    TempDir dir;
    const std::string path = dir.write("bytes.har", GetParam().document);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + path + ":" + GetParam().expectedProblem + "\n");
    // The last byte is left out because it is the line end, the one control character a message
    // may contain.
    for (std::size_t i = 0; i + 1 < run.err.size(); ++i)
        EXPECT_GE(static_cast<unsigned char>(run.err[i]), 0x20) << "raw byte at " << i;
}

// Documents with a NUL give their length, since construction from the bare literal would stop at
// that byte. In the first, 30 characters precede the NUL, so it stands at column 31 of 32. The
// cases put the byte in a value, between members, inside a string and in member names at different
// depths, so that each place reports the same kind of position.
INSTANTIATE_TEST_SUITE_P(
    Bytes, MessageBytes,
    testing::Values(
        BadByte{"nul_for_a_value", std::string("{\"log\": {\"entries\": []}, \"x\": \0}", 32),
                "1:31: not valid JSON: syntax error while parsing value - unexpected '\\x00'; expected '[', '{', "
                "or a literal"},
        BadByte{"nul_after_a_member",
                std::string("{\"log\": {\"entries\": [{\"request\": {\"url\": \"u\"} \0}]}}", 51),
                "1:47: not valid JSON: syntax error while parsing object - unexpected '\\x00'; expected '}'"},
        BadByte{"nul_in_a_string",
                std::string("{\"log\": {\"entries\": [{\"request\": {\"url\": \"u\0\"}}]}}", 50),
                "1:44: not valid JSON: syntax error while parsing value - invalid string: control character "
                "U+0000 (NUL) must be escaped to \\u0000; last read: '\"u\\x00'"},
        BadByte{"unit_separator_in_a_string", "{\"log\": {\"entries\": [{\"request\": {\"url\": \"u\x1f\"}}]}}",
                "1:44: not valid JSON: syntax error while parsing value - invalid string: control character "
                "U+001F (US) must be escaped to \\u001F; last read: '\"u\\x1F'"},
        BadByte{"nul_in_a_log_member_name", std::string("{\"log\": {\"entries\": [], \"a\0b\": 1}}", 34),
                "1:27: not valid JSON: syntax error while parsing object key - invalid string: control character "
                "U+0000 (NUL) must be escaped to \\u0000; last read: '\"a\\x00'; expected string literal"},
        BadByte{"unit_separator_in_a_top_member_name", "{\"a\x1f\": 1, \"log\": {\"entries\": []}}",
                "1:4: not valid JSON: syntax error while parsing object key - invalid string: control character "
                "U+001F (US) must be escaped to \\u001F; last read: '\"a\\x1F'; expected string literal"},
        BadByte{"bad_utf8_in_a_log_member_name", "{\"log\": {\"entries\": [], \"\xff\": 1}}",
                "1:26: not valid JSON: syntax error while parsing object key - invalid string: ill-formed UTF-8 "
                "byte; last read: '\"\\xFF'; expected string literal"},
        BadByte{"escape_in_a_string", "{\"log\": {\"entries\": [{\"request\": {\"url\": \"u\x1b[2J\"}}]}}",
                "1:44: not valid JSON: syntax error while parsing value - invalid string: control character "
                "U+001B (ESC) must be escaped to \\u001B; last read: '\"u\\x1B'"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- an error stands where the member that is wrong stands ---

TEST(ErrorPosition, IsTheLineOfTheMemberThatIsWrong) {
    TempDir dir;
    // An entry of 600 header lines, then a queryString that is null.
    std::string entry = "{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/\", \"headers\": [\n";
    // Puts each header on its own line, so the faulty member stands far from the start of its
    // entry and an error placed at the entry would be 601 lines off.
    for (int i = 0; i < 600; ++i) entry += std::string(i ? ",\n" : "") + "  {\"name\": \"h\", \"value\": \"v\"}";
    entry += "],\n  \"queryString\": null}, \"response\": {}}";
    const std::string text = harOfEntries({getEntry("http://h.example/"), entry});
    const std::string path = dir.write("deep.har", text);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    // "null}" occurs once in the text, so the search finds the value of queryString and not its
    // key.
    EXPECT_EQ(run.err, "dfe-convert: " + path + ":" + positionOf(text, text.find("null}")) +
                           ": at /log/entries/1/request/queryString: expected an array\n");
    EXPECT_EQ(positionOf(text, text.find("null}")), "605:18");
}

TEST(ErrorPosition, FollowsEscapedKeysAndStringsThatHoldBrackets) {
    TempDir dir;
    // The first "headers" is inside a string; the key of the real one is escaped.
    const std::string entry =
        "{\"comment\": \"\\\"headers\\\": [{]}\\\\\", \"request\": {\"url\": \"u\", \"h\\u0065aders\": [\n"
        "  {\"name\": \"a\", \"value\": \"}]\"},\n  {\"name\": \"b\", \"value\": 5}]}, \"response\": {}}";
    // A scanner that searched for the text "headers", or counted brackets inside strings, would
    // lose its way in the comment or in the value "}]" before it reached the 5.
    const std::string text = harOfEntries({entry});
    const std::string path = dir.write("escaped.har", text);
    const ProcessResult run = runHost({"har", path});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + path + ":" + positionOf(text, text.find("5}]")) +
                           ": at /log/entries/0/request/headers/1/value: expected a string\n");
}

// --- a form in another character set ---

struct CharsetCase {
    const char *name;
    std::string entry;
    // Null for a body that is not a form.
    json expectedPostData;
    std::string expectedWarning;  // after "PATH:LINE:COLUMN: "
};

void PrintTo(const CharsetCase &c, std::ostream *os) { *os << c.name; }

class FormCharset : public testing::TestWithParam<CharsetCase> {};

TEST_P(FormCharset, ShowsTheDecodedTextBesideTheBytes) {
    TempDir dir;
    const std::string text = harOfEntries({GetParam().entry});
    const std::string path = dir.write("charset.har", text);
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The lookup yields null for a member that is absent as well as for one that is null, so the
    // case that is not a form accepts either.
    EXPECT_EQ(json::parse(run.out)["entries"][0]["postData"], GetParam().expectedPostData);
    // An empty expected warning means that nothing at all may be written. Otherwise the position
    // is 3:1, where the document's only entry starts.
    if (GetParam().expectedWarning.empty()) EXPECT_EQ(run.err, "");
    else EXPECT_EQ(run.err, "dfe-convert: warning: " + path + ":3:1: " + GetParam().expectedWarning + "\n");
}

// Builds one expected parameter. A name or value that is not valid UTF-8 is given as an object
// with its bytes in base64, and `extra` adds members such as valueText, replacing any of the same
// name.
json param(const json &name, const json &value, const json &extra = json::object()) {
    json p = {{"name", name}, {"value", value}, {"valueConverted", true}};
    p.update(extra);
    return p;
}

// The bytes are always shown, and the decoded text is added only where it says more: %FC gives the
// base64 "/A==" and, under latin1, the text U+00FC. Plain ASCII gets no extra member. In the
// ISO-2022-JP case the first value never shifts back, so a decoder that kept its state would turn
// the "$$" of the second into a kana. UTF-8, declared or not, and an unknown set add no charset
// member.
INSTANTIATE_TEST_SUITE_P(
    Charsets, FormCharset,
    testing::Values(
        CharsetCase{"latin1", formEntry("application/x-www-form-urlencoded; charset=ISO-8859-1", "n=J%FCrgen&%E9t%E9=x&a=b"),
                    {{"charset", "ISO-8859-1"},
                     {"params",
                      {param("n", {{"base64", "SvxyZ2Vu"}}, {{"valueText", "J\u00fcrgen"}}),
                       param({{"base64", "6XTp"}}, "x", {{"nameText", "\u00e9t\u00e9"}}), param("a", "b")}}},
                    ""},
        CharsetCase{"latin1_among_other_parameters",
                    formEntry("application/x-www-form-urlencoded; x=\"y\"; Charset=latin1 ; z=w", "n=%FC"),
                    {{"charset", "latin1"}, {"params", {param("n", {{"base64", "/A=="}}, {{"valueText", "\u00fc"}})}}},
                    ""},
        // A form's type is a name in any case, with blanks around it.
        CharsetCase{"form_type_in_any_case", formEntry(" Application/X-WWW-Form-URLEncoded ;charset=latin1", "n=%FC"),
                    {{"charset", "latin1"}, {"params", {param("n", {{"base64", "/A=="}}, {{"valueText", "\u00fc"}})}}},
                    ""},
        CharsetCase{"windows1252_from_the_header",
                    formEntry("application/x-www-form-urlencoded", "q=%80+%9F&u=%81",
                              "[{\"name\": \"content-type\", \"value\": "
                              "\"application/x-www-form-urlencoded; charset=\\\"windows-1252\\\"\"}]"),
                    {{"charset", "windows-1252"},
                     // 0x81 is no character of windows-1252: the bytes alone.
                     {"params", {param("q", {{"base64", "gCCf"}}, {{"valueText", "\u20ac \u0178"}}),
                                 param("u", {{"base64", "gQ=="}})}}},
                    ""},
        // A stateful set: each value starts unshifted, whatever the one before ended in.
        CharsetCase{"iso_2022_jp", formEntry("application/x-www-form-urlencoded; charset=ISO-2022-JP",
                                             "a=%1B%24B%24%22&b=%24%24"),
                    {{"charset", "ISO-2022-JP"},
                     {"params", {param("a", "\x1b$B$\"", {{"valueText", "\u3042"}}), param("b", "$$")}}},
                    ""},
        CharsetCase{"declared_utf8", formEntry("application/x-www-form-urlencoded;charset=utf-8", "q=%FC&r=%C3%BC"),
                    {{"params", {param("q", {{"base64", "/A=="}}), param("r", "\u00fc")}}},
                    ""},
        CharsetCase{"none_declared", formEntry("application/x-www-form-urlencoded", "q=%FC"),
                    {{"params", {param("q", {{"base64", "/A=="}})}}},
                    ""},
        CharsetCase{"not_a_form", formEntry("text/plain; charset=klingon", "q=%FC"), nullptr, ""},
        CharsetCase{"unknown", formEntry("application/x-www-form-urlencoded; charset=klingon", "q=%FC"),
                    {{"params", {param("q", {{"base64", "/A=="}})}}},
                    "at /log/entries/0/request/postData/mimeType: unknown charset \"klingon\", form values shown "
                    "as bytes"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- query and form text split as sent ---

TEST(Parameters, SplitAtTheFirstEqualsAndSkipEmptyParts) {
    TempDir dir;
    // The query has seven parts between its ampersands, of which three are empty, so four
    // parameters remain. A part with an empty name, "=v", is kept, because it is not itself empty.
    const std::string path = dir.write(
        "split.har", harOfEntries({getEntry("http://h.example/?q=a=b&&x=%C0%80&=v&n&&"),
                                   formEntry("application/x-www-form-urlencoded", "a=1&&b=2&c==")}));
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json entries = json::parse(run.out)["entries"];
    const json query = entries[0]["queryString"];
    ASSERT_EQ(query.size(), 4u) << query.dump();
    EXPECT_EQ(query[0]["name"], "q");
    EXPECT_EQ(query[0]["value"], nullptr);  // '=' is not URL-encoded text
    EXPECT_EQ(query[0]["original"], "a=b");
    EXPECT_EQ(query[1]["name"], "x");
    // An overlong form of NUL is not UTF-8: bytes, never a string.
    EXPECT_EQ(query[1]["value"], json({{"base64", "wIA="}}));
    EXPECT_EQ(query[2]["name"], "");
    EXPECT_EQ(query[2]["value"], "v");
    EXPECT_EQ(query[3]["name"], "n");
    // A name without an equals sign has an empty string as its value, not null.
    EXPECT_EQ(query[3]["value"], "");
    const json form = entries[1]["postData"]["params"];
    ASSERT_EQ(form.size(), 3u) << form.dump();
    EXPECT_EQ(form[0]["name"], "a");
    EXPECT_EQ(form[0]["value"], "1");
    EXPECT_EQ(form[1]["name"], "b");
    EXPECT_EQ(form[1]["value"], "2");
    EXPECT_EQ(form[2]["name"], "c");
    // Only the first equals sign separates, so "c==" leaves "=" as the value's text.
    EXPECT_EQ(form[2]["original"], "=");
}

// --- JSON strings that end in an escaped backslash ---

TEST(EscapedBackslash, EndsTheStringWhereverItStands) {
    TempDir dir;
    // Backslashes before a closing quote, in every place the scanner reads.
    const std::string text =
        "{\"comment\": \"top\\\\\", \"log\": {\"version\": \"1.2\\\\\", \"comment\": \"\\\\\\\\\", \"k\\\\\": "
        "\"\\\"\\\\\",\n\"entries\": [\n"
        "{\"request\": {\"method\": \"GET\\\\\", \"url\": \"http://h.example/?a=%5C\\\\\", \"headers\": "
        "[{\"name\": \"x\\\\\", \"value\": \"y%5C\\\\\"}]}, \"response\": {\"comment\": \"]}\\\\\"}},\n"
        "{\"request\": {\"url\": \"http://h.example/?b=%5C\"}, \"response\": {}}\n]}}\n";
    const std::string path = dir.write("backslash.har", text);
    const ProcessResult run = runHost({"har", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json entries = json::parse(run.out)["entries"];
    // Both entries must be found; a string read too far would swallow the boundary between them.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["method"], "GET\\");
    // The original keeps the escape %5C and the literal backslash after it, still undecoded.
    EXPECT_EQ(entries[0]["queryString"][0]["original"], "%5C\\");
    EXPECT_EQ(entries[0]["requestHeaders"][0]["originalName"], "x\\");
    // The escape %5C decodes to a single backslash.
    EXPECT_EQ(entries[1]["queryString"][0]["value"], "\\");
    // The HAR keeps the members around the entries as they were.
    const json har = json::parse(runHost({"--format", "har", "har", path}).out);
    EXPECT_EQ(har["comment"], "top\\");
    EXPECT_EQ(har["log"]["comment"], "\\\\");
    // Both the key and the value end in a backslash, and the value also starts with an escaped
    // quote, so each has to survive reading and writing.
    EXPECT_EQ(har["log"]["k\\"], "\"\\");
}

}  // namespace
