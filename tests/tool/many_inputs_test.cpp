// Many recordings in one run: files, directories and stdin, each entry
// naming its file, one output per input in a directory for the formats of
// one document each, a failed input named and the others converted, and the
// entries a run selects by index or text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// The counts further down rest on this recording holding exactly two entries: the joint report is
// expected to have two more than the first file alone, and to end at index 1.
const std::string kExample = std::string(DFE_EXAMPLES_DIR) + "/exchange.har";

// Each line must be a JSON value by itself: json::parse throws on a blank or broken one, which
// fails the calling test. The newline that ends the last line adds no extra element, and empty
// text gives an empty vector.
std::vector<json> lines(const std::string &text) {
    std::vector<json> parsed;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) parsed.push_back(json::parse(line));
    return parsed;
}

// The jsonl lines of one input read alone, each naming `file` as a run of
// several does.
std::vector<json> linesOf(const std::string &path, const std::string &file,
                          std::vector<std::string> options = {}) {
    // The options go in front and the mode with its path at the end, so {"--entries", "3"} becomes
    // --format jsonl --entries 3 har PATH.
    options.insert(options.begin(), {"--format", "jsonl"});
    options.insert(options.end(), {"har", path});
    const ProcessResult run = runHost(options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::vector<json> parsed;
    for (json line : lines(run.out)) {
        // A run with a single input writes no "file", so it is added here. The pair is built first
        // and the other fields merged in behind it, which puts "file" right after "conversion" if
        // the json type keeps insertion order. "conversion" is erased from the copied line because
        // it has already been taken over.
        json named = {{"conversion", line["conversion"]}, {"file", file}};
        line.erase("conversion");
        named.update(line);
        parsed.push_back(named);
    }
    return parsed;
}

// Keeps the order of the parts, so the list handed in states the expected input order. Comparing
// against it checks the order as well as the content.
std::vector<json> joined(std::vector<std::vector<json>> parts) {
    std::vector<json> all;
    for (auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A folder of recordings: two at the top, one below, a hidden one and a
// file of another kind, which a directory walk passes by.
struct Recordings {
    // Must stay the first member: members are initialized in declaration order, and the ones below
    // call dir.write and dir.file in their initializers.
    TempDir dir;
    std::string a = dir.write("in/a.har", readFile(fixture("chromium-visit.har")));
    std::string b = dir.write("in/b.har", readFile(kExample));
    std::string c = dir.write("in/sub/c.har", readFile(fixture("crafted-as-recorded.har")));
    // The content is a valid recording, so only the leading dot of the name can keep it out. If a
    // walk did read it, its two entries would show up as extra lines.
    std::string hidden = dir.write("in/.hidden.har", readFile(kExample));
    std::string other = dir.write("in/notes.txt", "not a recording");
    std::string in = dir.file("in");
};

// The input order is made to differ from name order: c comes first, by its own path, then the
// folder, then stdin. Without -r the folder yields just a and b, so c appears once, and the
// entries from "-" carry the file name "stdin".
TEST(ManyInputs, FilesDirectoriesAndStdinMakeOneStreamInInputOrder) {
    Recordings r;
    const std::string example = readFile(kExample);
    const ProcessResult run = runHost({"--format", "jsonl", "har", r.c, r.in, "-"}, example);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(lines(run.out), joined({linesOf(r.c, r.c), linesOf(r.a, r.a), linesOf(r.b, r.b),
                                      linesOf(kExample, "stdin")}));
    // -r reads the subdirectory too, in name order.
    const ProcessResult recursive = runHost({"--format", "jsonl", "-r", "har", r.in});
    ASSERT_EQ(recursive.exitStatus, 0) << recursive.err;
    EXPECT_EQ(lines(recursive.out), joined({linesOf(r.a, r.a), linesOf(r.b, r.b), linesOf(r.c, r.c)}));
}

// Whatever order the directory holds them in.
TEST(ManyInputs, TheFilesOfADirectoryAreReadInNameOrder) {
    TempDir dir;
    std::vector<std::string> names;
    // Written in an order that is not sorted, so a walk that followed the order of creation would
    // not pass.
    for (const char *name : {"m.har", "zz.har", "a.har", "k.har", "b.har", "y.har", "c.har", "x.har"}) {
        dir.write(std::string("in/") + name, readFile(kExample));
        names.push_back(dir.file(std::string("in/") + name));
    }
    // All paths share the same folder prefix, so sorting whole paths sorts by file name.
    std::sort(names.begin(), names.end());
    // Collects a name when it differs from the one before, which folds the two entries of a file
    // into one. If the entries of two files were interleaved, a name would come up again and the
    // comparison would fail.
    std::vector<std::string> files;
    for (const json &line : lines(runHost({"--format", "jsonl", "har", dir.file("in")}).out))
        if (files.empty() || files.back() != line["file"]) files.push_back(line["file"]);
    EXPECT_EQ(files, names);
}

TEST(ManyInputs, TheReportIsOneDocumentWhoseEntriesNameTheirFile) {
    Recordings r;
    const ProcessResult run = runHost({"har", r.a, r.b});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json report = json::parse(run.out);
    const json alone = reportOf("chromium-visit.har");
    // The 2 is the number of entries in the example recording, the second input.
    ASSERT_EQ(report["entries"].size(), alone["entries"].size() + 2);
    EXPECT_EQ(report["conversion"], "convertTo");
    json first = report["entries"][0];
    EXPECT_EQ(first["file"], r.a);
    // With "file" taken out, the entry must equal the one from a run on that input alone, so the
    // name is the only thing a joint run adds to it.
    first.erase("file");
    EXPECT_EQ(first, alone["entries"][0]);
    EXPECT_EQ(report["entries"].back()["file"], r.b);
    // Indexes start again at 0 in each file: the last entry of the whole report is number 1 of b,
    // not its position in the joint list.
    EXPECT_EQ(report["entries"].back()["index"], 1);
    // One input: no "file", as before.
    EXPECT_FALSE(alone["entries"][0].contains("file"));
}

TEST(ManyInputs, OutputOrderDoesNotDependOnTheThreads) {
    Recordings r;
    const ProcessResult one = runHost({"--jobs", "1", "--format", "jsonl", "--report", "all", "-r", "har", r.in});
    const ProcessResult eight = runHost({"--jobs", "8", "--format", "jsonl", "--report", "all", "-r", "har", r.in});
    ASSERT_EQ(one.exitStatus, 0) << one.err;
    // The raw text is compared, not the parsed lines, so key order, spacing and the messages on
    // stderr must agree too. The exit status is asserted for the single job alone.
    EXPECT_EQ(one.out, eight.out);
    EXPECT_EQ(one.err, eight.err);
}

TEST(ManyInputs, HarAndHtmlWriteOneFilePerInputIntoTheDirectory) {
    Recordings r;
    const std::string out = r.dir.file("out");
    ASSERT_EQ(runHost({"--format", "har", "-r", "-o", out, "har", r.in}).exitStatus, 0);
    // The path below the input folder is kept in the output folder: in/sub/c.har becomes
    // out/sub/c.har. Each file must equal what a run on that input alone writes to stdout.
    for (const char *name : {"a", "b", "sub/c"}) {
        const std::string input = r.in + "/" + name + ".har";
        EXPECT_EQ(readFile(out + "/" + name + ".har"), runHost({"--format", "har", "har", input}).out) << name;
    }
    EXPECT_FALSE(fs::exists(out + "/.hidden.har"));
    // And back: every recording byte for byte.
    const std::string encoded = r.dir.file("encoded");
    // Reads the folder written above, so this step depends on the first run having filled it. It
    // goes to a third folder to leave both the recordings and the decoded files in place for the
    // comparison.
    ASSERT_EQ(runHost({"--encode", "--format", "har", "-r", "-o", encoded, "har", out}).exitStatus, 0);
    for (const char *name : {"a", "b", "sub/c"})
        EXPECT_EQ(readFile(encoded + "/" + name + ".har"), readFile(r.in + "/" + name + ".har")) << name;
    // An existing directory takes one input too; html names its file so.
    ASSERT_EQ(runHost({"--format", "html", "-o", out, "har", r.b}).exitStatus, 0);
    // The extension of the input is replaced, not extended: b.har gives b.html.
    EXPECT_TRUE(contains(readFile(out + "/b.html"), "<!DOCTYPE html>"));
}

TEST(ManyInputs, RunsThatCannotBeWrittenAsAskedAreRefusedBeforeAnythingIsRead) {
    Recordings r;
    // Same base name as r.a in another folder, so with one output directory both would map to
    // out/a.har. It also accounts for "other" in the list of names checked below.
    const std::string twin = r.dir.write("other/a.har", readFile(kExample));
    const struct {
        std::vector<std::string> arguments;
        std::string stdinText, message;
    } cases[] = {
        {{"--format", "har", "har", r.a, r.b}, "",
         "dfe-convert: --format har writes one file per input: name a directory with -o DIR\n"},
        {{"--format", "html", "har", r.in}, "",
         "dfe-convert: --format html writes one file per input: name a directory with -o DIR\n"},
        {{"--format", "har", "-o", r.dir.file("out"), "har", r.a, twin}, "",
         "dfe-convert: '" + r.a + "' and '" + twin + "' would both be written to '" + r.dir.file("out") +
             "/a.har'\n"},
        {{"har", "-", "-"}, "{}", "dfe-convert: stdin ('-') can be read only once\n"},
        {{"--format", "har", "-o", r.in, "har", r.a}, "",
         "dfe-convert: " + r.in + "/a.har: is the input file; write the output to another file\n"},
        {{"--entries", "1", "raw"}, "", "dfe-convert: --entries is for har and http modes only\n"},
        {{"-r", "raw"}, "", "dfe-convert: -r is for har and http modes only\n"},
        {{"--entries", "3-1", "har", r.a}, "", "dfe-convert: --entries: '3-1' ends before it begins\n"},
        {{"--entries", "1,x", "har", r.a}, "", "dfe-convert: --entries: 'x' is not an entry index or range (3, 5-9)\n"},
        {{"--entries", "", "har", r.a}, "", "dfe-convert: --entries: '' is not an entry index or range (3, 5-9)\n"},
        {{"--entries", "-2", "har", r.a}, "", "dfe-convert: --entries: '-2' is not an entry index or range (3, 5-9)\n"},
        {{"--match", "", "har", r.a}, "", "dfe-convert: option '--match' needs a text\n"},
    };
    for (const auto &c : cases) {
        const ProcessResult run = runHost(c.arguments, c.stdinText);
        EXPECT_EQ(run.exitStatus, 2) << c.message;
        EXPECT_EQ(run.err, c.message);
        // Nothing may have reached stdout by the time the refusal is printed, which together with
        // the exact message shows that no conversion began.
        EXPECT_EQ(run.out, "");
    }
    std::vector<std::string> names = r.dir.names();
    std::sort(names.begin(), names.end());
    // Several cases name "out" as their directory. Its absence here shows that a refused run does
    // not even create it. The check has to come before the "empty" folder is written, which would
    // add a name.
    EXPECT_EQ(names, (std::vector<std::string>{"in", "other"}));
    r.dir.write("empty/notes.txt", "");
    const ProcessResult empty = runHost({"har", r.dir.file("empty")});
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_EQ(empty.err, "dfe-convert: " + r.dir.file("empty") +
                             ": no file named *.har.gz, *.zhar or *.har in it (-r reads its subdirectories too)\n");
}

TEST(ManyInputs, AnInputThatCannotBeReadIsOneLineAndTheOthersStillConvert) {
    Recordings r;
    const std::string missing = r.dir.file("missing.har");
    // Broken in its third entry: the two before it are written, then its line.
    json broken = readJson(r.a);
    const std::string text = broken.dump(1);
    // The innermost find gives the first occurrence and each outer one starts a character past the
    // last hit, so the result is the offset of the key in the third entry.
    const std::size_t third = text.find("\"startedDateTime\"", text.find("\"startedDateTime\"", text.find("\"startedDateTime\"") + 1) + 1);
    // Inserts a key whose value is a stray closing bracket. The text is valid JSON up to that
    // point, so the first two entries can be read in full before the parser fails.
    const std::string bad = r.dir.write("bad.har", text.substr(0, third) + "\"x\": ]," + text.substr(third));
    const ProcessResult run = runHost({"--format", "jsonl", "har", missing, bad, r.b});
    EXPECT_EQ(run.exitStatus, 2);
    const std::vector<json> written = lines(run.out);
    // The expected lines come from the unbroken recording, labelled with the path of the broken
    // one, and are then cut to the two entries ahead of the damage.
    std::vector<json> expected = linesOf(r.a, bad);
    expected.resize(2);
    EXPECT_EQ(written, joined({expected, linesOf(r.b, r.b)}));
    ASSERT_TRUE(contains(run.err, "dfe-convert: " + missing + ": No such file or directory\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "dfe-convert: " + bad + ":")) << run.err;
    // One line for the missing file and one for the broken one: a second message for either would
    // make the count 3.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;

    // Written one file each, the broken input leaves no file behind.
    const std::string out = r.dir.file("out");
    const ProcessResult each = runHost({"--format", "har", "-o", out, "har", bad, r.b});
    EXPECT_EQ(each.exitStatus, 2);
    // The two good entries that reached the jsonl stream above do not count here: a HAR is one
    // document, so a partial one must not remain.
    EXPECT_FALSE(fs::exists(out + "/bad.har"));
    EXPECT_EQ(readFile(out + "/b.har"), runHost({"--format", "har", "har", r.b}).out);
}

TEST(ManyInputs, TheExitStatusIsTheWorstOfTheInputs) {
    Recordings r;
    // Fault 256 is on every recording: --strict=256 makes each one fail.
    EXPECT_EQ(runHost({"--strict=256", "har", r.a, r.b}).exitStatus, 1);
    // One input fails the strict check, which alone gives 1, and the other cannot be read, which
    // gives 2. The higher status wins.
    EXPECT_EQ(runHost({"--strict=256", "har", r.a, r.dir.file("missing.har")}).exitStatus, 2);
    const ProcessResult strict = runHost({"--strict=256", "har", r.a, r.b});
    EXPECT_TRUE(contains(strict.err, "dfe-convert: --strict: " + r.a + ": entry 0 (")) << strict.err;
    // The same two inputs without --strict give 0, so the 1 above comes from the option and not
    // from the recordings.
    EXPECT_EQ(runHost({"har", r.a, r.b}).exitStatus, 0);
}

// The indexes of the entries a run wrote.
std::vector<int> indexesOf(const ProcessResult &run) {
    std::vector<int> indexes;
    for (const json &line : lines(run.out)) indexes.push_back(line["index"].get<int>());
    return indexes;
}

TEST(EntrySelection, EntriesByIndex) {
    const std::string a = fixture("chromium-visit.har");  // 17 entries
    // The last index is 16. A range may run past it and is cut, so 15-99 gives 15 and 16, while 17
    // alone selects nothing and is still a success. 2,1,2 shows that entries come out once each
    // and in recorded order, whatever the list says.
    const struct {
        std::string list;
        std::vector<int> indexes;
    } cases[] = {
        {"3", {3}}, {"0,16", {0, 16}}, {"5-9", {5, 6, 7, 8, 9}}, {"15-99", {15, 16}},
        {"2,1,2", {1, 2}}, {"17", {}}, {"0-0,3-4", {0, 3, 4}},
    };
    for (const auto &c : cases) {
        const ProcessResult run = runHost({"--format", "jsonl", "--entries", c.list, "har", a});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(indexesOf(run), c.indexes) << c.list;
    }
}

// The HAR written of a selection is the decoded HAR with only those
// entries, whichever they are: first, last, inner, none.
TEST(EntrySelection, TheHarOfASelectionHoldsExactlyItsEntries) {
    const std::string a = fixture("chromium-visit.har");
    const json whole = json::parse(runHost({"--format", "har", "har", a}).out);
    for (const std::string list : {"0", "16", "0,16", "3-5,9", "1-16", "0-15", "99"}) {
        const ProcessResult run = runHost({"--format", "har", "--entries", list, "har", a});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const json selected = json::parse(run.out);  // valid JSON, whatever was left out
        json expected = whole;
        // Empties just the entries, so whatever else the log holds must come through a selection
        // unchanged.
        expected["log"]["entries"] = json::array();
        // The indexes come from a jsonl run with the same list, which ties the two formats to one
        // selection. The test above pins down what a list selects. For 99 there are none, and the
        // expected array stays empty.
        const ProcessResult report = runHost({"--format", "jsonl", "--entries", list, "har", a});
        for (int index : indexesOf(report)) expected["log"]["entries"].push_back(whole["log"]["entries"][index]);
        EXPECT_EQ(selected, expected) << list;
    }
}

TEST(EntrySelection, MatchOnTheUrlAndParametersAsRecordedOrDecoded) {
    const std::string a = fixture("chromium-visit.har");
    const struct {
        std::string text;
        std::vector<int> indexes;
    } cases[] = {
        {"caf%C3%A9", {2, 5}},      // the URL as recorded
        {"café au lait", {2, 5}},   // only decoded
        {"/pixel.png", {1, 4, 7, 10, 13}},
        {"no such text anywhere", {}},
        {"Mozilla", {}},            // in a header, not in the URL or a parameter
    };
    for (const auto &c : cases) {
        const ProcessResult run = runHost({"--format", "jsonl", "--match", c.text, "har", a});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(indexesOf(run), c.indexes) << c.text;
    }
    // A blank written as '+' alone converts too; a form read from its text
    // alone matches on its parameters.
    TempDir dir;
    // The third entry matches none of the texts below, so a filter that let everything through
    // would be noticed.
    const std::string plus = dir.write("p.har", R"({"log": {"entries": [
        {"request": {"url": "http://h/?q=au+lait"}},
        {"request": {"url": "http://h/", "method": "POST", "postData": {
            "mimeType": "application/x-www-form-urlencoded", "text": "who=Ann+Lee&n=1"}}},
        {"request": {"url": "http://h/?q=other"}}]}})");
    // Ann Lee matches the decoded value and Ann+Lee the text as recorded, both in entry 1, while
    // who matches the name of a parameter rather than its value.
    for (const auto &[text, indexes] : std::vector<std::pair<std::string, std::vector<int>>>{
             {"au lait", {0}}, {"Ann Lee", {1}}, {"Ann+Lee", {1}}, {"who", {1}}, {"lait", {0}}}) {
        const ProcessResult run = runHost({"--format", "jsonl", "--match", text, "har", plus});
        EXPECT_EQ(indexesOf(run), indexes) << text;
    }
    // Both selections at once: the entries both keep.
    const ProcessResult both = runHost({"--format", "jsonl", "--match", "café", "--entries", "3-9", "har", a});
    // The text alone keeps entries 2 and 5, and the range 3-9 then rules out 2.
    EXPECT_EQ(indexesOf(both), std::vector<int>{5});
}

}  // namespace
