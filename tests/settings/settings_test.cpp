// Settings loaded from real files through the platform stand-ins.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/custom_settings_holder_test_access.h"
#include "expected_lines.h"
#include "support/log_capture.h"
#include "support/settings_files.h"
#include "urlencoding_dfe.h"

namespace {

using dfe::CustomSettingsHolder;
using Access = dfe::CustomSettingsHolderTestAccess;

// The longest composed path, in characters, that is still looked for. One of 2048 is treated as a
// missing file.
constexpr size_t kLongestPath = 2047;

// The map is the process's own and never cleared, so every test uses
// names of its own.
std::string setting(const std::string &name) {
    const dfe::SettingsMap &settings = Access::settings(CustomSettingsHolder::getInstance());
    auto found = settings.find(name);
    return found != settings.end() ? found->second : "<absent>";
}

// The holder is shared by the whole process, so this is the state left by the latest load,
// whichever test made it.
int32_t state() { return Access::state(CustomSettingsHolder::getInstance()); }

// Only a comparison before and after a load means anything, because the map keeps the pairs of
// earlier tests.
size_t settingsCount() { return Access::settings(CustomSettingsHolder::getInstance()).size(); }

// Gives each test its own directory and log capture. The configuration directory is kept by the
// process, so SetUp has to set it again or a test would go on using the one of the test before.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { setConfigurationDir(config.path().c_str()); }

    // A file name that makes the composed path exactly `length` characters.
    std::string nameForPathLength(size_t length) const {
        // settingsPath("") is everything before the file name. The length must not be below its
        // size, since the unsigned subtraction would wrap round.
        return std::string(length - config.settingsPath("").size(), 'n');
    }

    ConfigurationDir config;
    LogCapture log{setLoggerCallback};
};

TEST_F(SettingsTest, SuccessfulLoadWritesNineTraceLinesInOrder) {
    const std::string path = config.write("nine.ini", "[main]\nnineLinesKey = loaded\n");

    setExtensionSettings("nine.ini");

    EXPECT_EQ(log.texts(), expected::loadedLines(path));
    for (const LogLine &line : log.lines()) {
        // Every line of a successful load is at level 4, while the error for a missing file is at
        // level 2.
        EXPECT_EQ(line.level, 4) << line.message;
        EXPECT_EQ(line.module, expected::kModule);
    }
    EXPECT_EQ(state(), CustomSettingsHolder::kStateLoaded);
    EXPECT_EQ(setting("nineLinesKey"), "loaded");
}

TEST_F(SettingsTest, MissingFileWritesEmptyPathThenErrorAtLevel2) {
    // The file exists neither in the directory nor at the fallback, so both searches fail.
    setExtensionSettings("absent.ini");

    EXPECT_EQ(log.texts(), expected::notFoundLines(config.settingsPath("absent.ini")));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, 2);
    EXPECT_EQ(state(), CustomSettingsHolder::kStateLoading);
}

TEST_F(SettingsTest, LaterSectionWinsAndNamesKeepTheirCase) {
    // sharedName stands in both sections and ends with the later value. CaseName and casename
    // differ only in case and must stay two entries, so neither may overwrite the other.
    config.write("sections.ini",
                 "[first]\nsharedName = first\nCaseName = upper\n"
                 "[second]\nsharedName = second\ncasename = lower\n");

    setExtensionSettings("sections.ini");

    EXPECT_EQ(setting("sharedName"), "second");
    EXPECT_EQ(setting("CaseName"), "upper");
    EXPECT_EQ(setting("casename"), "lower");
}

TEST_F(SettingsTest, SecondFileKeepsPairsItDoesNotOverride) {
    // One name stands only in the first file, one in both and one only in the second. Together
    // they show that a load merges into the map and does not replace it.
    config.write("first.ini", "[a]\nkeptByFirst = 1\noverriddenBySecond = old\n");
    config.write("second.ini", "[b]\noverriddenBySecond = new\naddedBySecond = 2\n");

    setExtensionSettings("first.ini");
    setExtensionSettings("second.ini");

    EXPECT_EQ(setting("keptByFirst"), "1");
    EXPECT_EQ(setting("overriddenBySecond"), "new");
    EXPECT_EQ(setting("addedBySecond"), "2");
    EXPECT_EQ(state(), CustomSettingsHolder::kStateLoaded);
}

TEST_F(SettingsTest, FailedLoadKeepsEarlierPairsAndLeavesState0) {
    // The pair stands before any section heading and is loaded all the same.
    config.write("before.ini", "keptAfterFailure = yes\n");
    setExtensionSettings("before.ini");
    // Makes sure the state was loaded before the failing call, so the loading state seen
    // afterwards comes from that call.
    ASSERT_EQ(state(), CustomSettingsHolder::kStateLoaded);

    setExtensionSettings("gone.ini");

    EXPECT_EQ(state(), CustomSettingsHolder::kStateLoading);
    EXPECT_EQ(setting("keptAfterFailure"), "yes");
}

TEST_F(SettingsTest, FallbackBesideTheProgramIsUsedForAMissingPath) {
    // The whole composed path goes beneath the fallback, not only the name.
    FallbackSettingsFile fallback(config.settingsPath("beside.ini"), "fallbackKey = beside\n");

    setExtensionSettings("beside.ini");

    // The log names the path that was resolved, not the one composed from the directory.
    EXPECT_EQ(log.texts(), expected::loadedLines(fallback.path()));
    EXPECT_EQ(setting("fallbackKey"), "beside");
}

TEST_F(SettingsTest, GivenPathIsPreferredWhenItExists) {
    // Both files define the same key, so its value tells which of them was read.
    const std::string given = config.write("both.ini", "preferredKey = given\n");
    FallbackSettingsFile fallback(given, "preferredKey = fallback\n");

    setExtensionSettings("both.ini");

    EXPECT_EQ(log.texts(), expected::loadedLines(given));
    EXPECT_EQ(setting("preferredKey"), "given");
}

TEST_F(SettingsTest, DirectoryIsCopiedAndALaterOneReplacesIt) {
    ConfigurationDir later;
    later.write("dir.ini", "directoryKey = later\n");
    // Each directory has a file of the same name with the same key. "later" can come only from the
    // directory given last.
    config.write("dir.ini", "directoryKey = earlier\n");

    std::string hostText = later.path();
    setConfigurationDir(hostText.c_str());
    hostText.assign(hostText.size(), 'x');  // the host may reuse its text at once
    setExtensionSettings("dir.ini");

    EXPECT_EQ(log.texts(), expected::loadedLines(later.settingsPath("dir.ini")));
    EXPECT_EQ(setting("directoryKey"), "later");
}

// Names that cannot give a whole path take the road of any missing file,
// without a look at the file system.
TEST_F(SettingsTest, UnusableNamesTakeTheRoadOfAMissingFile) {
    // a.ini really exists in the directory, so if the load without a directory still used the
    // previous one, refusedKey would be stored. loaded.ini is empty because it is needed only to
    // reach the loaded state.
    config.write("a.ini", "refusedKey = loaded\n");
    config.write("loaded.ini", "");
    // The cases below keep a pointer into this string, so it has to outlive them.
    const std::string tooLong = nameForPathLength(kLongestPath + 1);
    struct Case {
        const char *label;
        const char *directory;
        const char *fileName;
        std::string given;
    };
    const std::vector<Case> cases = {
        {"no directory", nullptr, "a.ini", "(null)/extensions/Settings/a.ini"},
        {"no file name", config.path().c_str(), nullptr, config.settingsPath("(null)")},
        {"path of 2048 characters", config.path().c_str(), tooLong.c_str(),
         config.settingsPath(tooLong)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // From state 2, so that the case itself is seen to leave state 0.
        setConfigurationDir(config.path().c_str());
        setExtensionSettings("loaded.ini");
        ASSERT_EQ(state(), CustomSettingsHolder::kStateLoaded);
        // Passing null drops the directory set just above, and the log then shows "(null)" in its
        // place.
        setConfigurationDir(c.directory);
        log.clear();

        setExtensionSettings(c.fileName);

        EXPECT_EQ(log.texts(), expected::notFoundLines(c.given));
        // The error about the missing file is the last line written.
        EXPECT_EQ(log.lines().back().level, 2);
        EXPECT_EQ(state(), CustomSettingsHolder::kStateLoading);
    }
    // Checked once after all cases, since the map is never cleared and a pair stored by any of
    // them would still be there.
    EXPECT_EQ(setting("refusedKey"), "<absent>");
}

// The last length before the limit. The log must show the whole path, uncut.
TEST_F(SettingsTest, PathOf2047CharactersIsLookedFor) {
    const std::string name = nameForPathLength(kLongestPath);

    setExtensionSettings(name.c_str());

    EXPECT_EQ(log.texts(), expected::notFoundLines(config.settingsPath(name)));
}

// The longest path is not only looked for: a file there loads. Directories
// keep each name short enough for the file system.
TEST_F(SettingsTest, AFileAtAPathOf2047CharactersLoads) {
    // Each round adds 201 characters and runs only while at least one is left for the file name.
    // With a prefix of 60 characters, nine rounds give 1869, and the file name then gets 178 to
    // reach 2047.
    std::string name;
    while (config.settingsPath(name).size() + 201 < kLongestPath) name += std::string(200, 'd') + "/";
    name += std::string(kLongestPath - config.settingsPath(name).size(), 'f');
    const std::string path = config.write(name, "longestPathKey = loaded\n");
    // Checks the arithmetic above, because a shorter path would load without testing the limit.
    ASSERT_EQ(path.size(), kLongestPath);

    setExtensionSettings(name.c_str());

    EXPECT_EQ(log.texts(), expected::loadedLines(path));
    EXPECT_EQ(state(), CustomSettingsHolder::kStateLoaded);
    EXPECT_EQ(setting("longestPathKey"), "loaded");
}

TEST_F(SettingsTest, PathTooLongIsNeverCutToAnotherFile) {
    // Directories keep each name short enough for the file system.
    std::string name;
    while (config.settingsPath(name).size() + 201 < kLongestPath) name += std::string(200, 'd') + "/";
    // One character more than the limit. The last part has at least two characters, so cutting one
    // off still leaves a file name in the same directory.
    name += std::string(kLongestPath + 1 - config.settingsPath(name).size(), 'f');
    const std::string cut = config.settingsPath(name).substr(0, kLongestPath);
    // Puts a real file at the path cut to 2047 characters. If the composed path were truncated and
    // not refused, this file would load and store cutPathKey.
    writeFile(cut, "cutPathKey = wrong file\n");

    setExtensionSettings(name.c_str());

    EXPECT_EQ(log.texts(), expected::notFoundLines(config.settingsPath(name)));
    EXPECT_EQ(setting("cutPathKey"), "<absent>");
}

// NUL bytes inside lines and a section heading, bytes of no character set.
constexpr char kBinary[] =
    "\x00\x01\xff=\xfe\n[s\x00x]\nbinaryGood=1\n\x7f" "ELF\x02\x00=z\n\r\n\xc3\x28\n";

// Pairs in loaded must be in the map after the load. An empty map there means that the load must
// add no new name at all, and pairs that a case leaves out, such as longLine, are not checked.
struct FileCase {
    const char *label;
    std::string contents;
    std::map<std::string, std::string> loaded;
};

TEST_F(SettingsTest, OddFilesLoadWhatTheReaderAcceptsAndNeverFail) {
    // The binary contents are built with an explicit length, as the text holds NUL bytes and would
    // otherwise end at the first; the 1 taken off is the terminator of the literal. The literal
    // after the byte order mark is split because the b of bomKey would be read as part of the hex
    // escape. In the malformed case, bad lines do not stop the reader, and blanks around a name
    // and its value are dropped.
    const std::vector<FileCase> cases = {
        {"empty", "", {}},
        {"malformed",
         "[unclosed\nno equals sign\n= noName\n  malformedGood  =  kept  \n[ok]\nafterBad=yes\n",
         {{"malformedGood", "kept"}, {"afterBad", "yes"}}},
        {"binary", std::string(kBinary, sizeof kBinary - 1), {{"binaryGood", "1"}}},
        {"long line", "longLine=" + std::string(100000, 'v') + "\nafterLong=2\n", {{"afterLong", "2"}}},
        {"byte order mark and CRLF", "\xef\xbb\xbf" "bomKey=1\r\ncrlfKey=2\r\n",
         {{"bomKey", "1"}, {"crlfKey", "2"}}},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same file, so the path stays the same and only the contents
        // differ.
        const std::string path = config.write("odd.ini", c.contents);
        // Taken before the load because the map already holds pairs from earlier cases and tests.
        const size_t countBefore = settingsCount();
        log.clear();

        setExtensionSettings("odd.ini");

        EXPECT_EQ(log.texts(), expected::loadedLines(path));
        // Odd contents still count as a successful load, even when no pair was found.
        EXPECT_EQ(state(), CustomSettingsHolder::kStateLoaded);
        for (const auto &pair : c.loaded) EXPECT_EQ(setting(pair.first), pair.second);
        if (c.loaded.empty()) {
            EXPECT_EQ(settingsCount(), countBefore);
        }
    }
    // A line without an equals sign must not become a name with an empty value.
    EXPECT_EQ(setting("no equals sign"), "<absent>");
}

}  // namespace
