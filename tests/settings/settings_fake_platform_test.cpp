// The settings holder over a scripted platform: the ways out of a load that
// a real file cannot reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/custom_settings_holder_test_access.h"
#include "common/extension_settings.h"
#include "common/fault_guard.h"
#include "common/host_log.h"
#include "expected_lines.h"
#include "fake_platform.h"
#include "support/alloc_failure.h"
#include "support/log_capture.h"
#include "urlencoding_dfe.h"

namespace {

using dfe::CustomSettingsHolder;
using Access = dfe::CustomSettingsHolderTestAccess;
using Lines = std::vector<std::string>;

// What the settings entry points run; only the holder's sources are linked
// here, not the rest of the plug-in.
void setConfigurationDirectory(const char *directory) { dfe::storeConfigurationDir(directory); }
// Runs the load inside ignoringExceptions, so an exception thrown part way through ends the load
// and not the test. The test of memory running out depends on this.
void setSettingsFile(const char *fileName) {
    dfe::ignoringExceptions([&] { dfe::internalSetExtensionSettings(fileName); });
}

// The path that directory "/cfg" and file name "fake.ini" compose to. Tests can therefore pass it
// straight to initialize or reach it through setSettingsFile, and expect the same path in the log.
constexpr char kPath[] = "/cfg/extensions/Settings/fake.ini";
// The whole given path is appended to this prefix, and the text is compared as it stands, with
// "bin/.." left unresolved.
constexpr char kFallbackDir[] = "/opt/host/bin/../DfeConfig/extensions/Settings/";

// What initialize writes, from its start to its end.
Lines initializeLines(size_t count) {
    // The first three lines of a full load are written before initialize starts, so they are
    // dropped. Of the rest, a count of 6 reaches the closing "end" line, and a smaller count gives
    // the lines up to an early stop.
    Lines all = expected::loadedLines(kPath);
    all.erase(all.begin(), all.begin() + 3);
    all.resize(count);
    return all;
}

// Gives the tail of the recorded platform calls. The count is capped at the number recorded, so a
// short recording returns whole and the iterator never moves before begin().
Lines lastCalls(size_t count) {
    const Lines &calls = fake::calls();
    return Lines(calls.end() - static_cast<std::ptrdiff_t>(std::min(count, calls.size())),
                 calls.end());
}

// Looks the name up without adding it. The marker "<absent>" keeps a missing name apart from one
// stored with an empty value.
std::string setting(const std::string &name) {
    const dfe::SettingsMap &settings = Access::settings(CustomSettingsHolder::getInstance());
    auto found = settings.find(name);
    return found != settings.end() ? found->second : "<absent>";
}

// A platform on which the settings file at kPath exists.
void resetPlatform() {
    // Clears what an earlier test or case scripted, so each starts from a platform where no step
    // fails.
    fake::reset();
    fake::platform().existingFiles = {kPath};
}

// The platform script and the log are fresh for each test, but the holder is the one instance of
// the process. Its map and state carry over from test to test, which is why the keys used here
// differ between tests.
class FakePlatformSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { resetPlatform(); }

    CustomSettingsHolder &holder = CustomSettingsHolder::getInstance();
    LogCapture log{dfe::setLogger};
};

// One scripted failure: linesWritten counts the lines initialize logs before it stops, and
// lastCalls is the expected end of the platform calls, which shows what was released.
struct StopCase {
    const char *label;
    void (*script)(fake::Platform &);
    size_t linesWritten;
    Lines lastCalls;
};

// The cases fail one step later each time, so the number of lines grows from 2 to 5. In each of
// them the state stays at loading and no handle is left open.
TEST_F(FakePlatformSettingsTest, EachFailingStepStopsTheLoadWithState0) {
    // What is released depends on how far the load got. Without a configuration there is nothing
    // to delete, so new_config is the last call. From then on delete_config comes last, and a
    // failed section enumeration is still passed to its free function as null.
    const std::vector<StopCase> cases = {
        {"no configuration", [](fake::Platform &p) { p.configMissing = true; }, 2, {"new_config"}},
        {"file source refused", [](fake::Platform &p) { p.addSourceAnswer = -2; }, 3,
         {std::string("config_add_ini_file_source(") + kPath + ")", "delete_config(config)"}},
        {"no source", [](fake::Platform &p) { p.sourceMissing = true; }, 4,
         {std::string("config_get_source(") + kPath + ")", "delete_config(config)"}},
        {"no section enumeration", [](fake::Platform &p) { p.sectionsEnumerationFails = true; }, 5,
         {"configsource_enumerate_elements", "configsource_enumerate_elements_free(source, null)",
          "delete_config(config)"}},
    };
    for (const StopCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the failure scripted by the previous case would remain and stop the load
        // too early.
        resetPlatform();
        c.script(fake::platform());
        log.clear();

        // Called directly, without the search for the path, so the log holds only the lines of
        // initialize itself.
        holder.initialize(kPath);

        EXPECT_EQ(log.texts(), initializeLines(c.linesWritten));
        EXPECT_EQ(Access::state(holder), CustomSettingsHolder::kStateLoading);
        EXPECT_EQ(lastCalls(c.lastCalls.size()), c.lastCalls);
        EXPECT_EQ(fake::liveHandles(), 0);
    }
}

TEST_F(FakePlatformSettingsTest, EmptySectionEnumerationEndsBeforeTheConfigurationIsReleased) {
    // Both start with values the load cannot leave behind, so the checks below also prove that the
    // callback ran.
    std::string lastLineAtDelete;
    int32_t stateAtDelete = -1;
    // Takes the snapshot inside delete_config. Once initialize has returned, the log and the state
    // could no longer show whether they were complete before the release or only after it. The
    // callback refers to locals, which are alive while initialize runs.
    fake::platform().onDeleteConfig = [&] {
        lastLineAtDelete = log.texts().back();
        stateAtDelete = Access::state(holder);
    };

    holder.initialize(kPath);

    EXPECT_EQ(log.texts(), initializeLines(6));
    EXPECT_EQ(lastLineAtDelete, "CustomSettingsHolder::initialize: end\n");
    EXPECT_EQ(stateAtDelete, CustomSettingsHolder::kStateLoaded);
    // The enumeration is freed before the configuration it was obtained through.
    EXPECT_EQ(lastCalls(3), (Lines{"configsource_get_next",
                                   "configsource_enumerate_elements_free(source, enumeration)",
                                   "delete_config(config)"}));
    EXPECT_EQ(fake::liveHandles(), 0);
}

TEST_F(FakePlatformSettingsTest, SectionWithoutEnumerationIsSkippedAndFreedWithNull) {
    // The true flag makes the attribute enumeration of the first section fail. The second section
    // is there to show that the loop goes on.
    fake::platform().sections = {{{{"skippedSectionKey", "x"}}, true},
                                 {{{"keptSectionKey", "y"}}, false}};

    holder.initialize(kPath);

    const Lines &calls = fake::calls();
    // The free function is called for the skipped section too, with null in place of the
    // enumeration.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "configsection_enumerate_elements_free(section 0, null)"),
              calls.end());
    EXPECT_EQ(setting("skippedSectionKey"), "<absent>");
    EXPECT_EQ(setting("keptSectionKey"), "y");
    // Unlike a failed enumeration of the sections, which stops the load, a failure inside one
    // section still lets it finish as loaded.
    EXPECT_EQ(Access::state(holder), CustomSettingsHolder::kStateLoaded);
    EXPECT_EQ(fake::liveHandles(), 0);
}

TEST_F(FakePlatformSettingsTest, AttributeWithoutNameOrValueIsSkipped) {
    // A null first field is an attribute without a name, a null second field one without a value.
    // The complete pair comes last, so it is stored only if both incomplete ones were passed over
    // without ending the section.
    fake::platform().sections = {
        {{{nullptr, "nameless"}, {"valuelessKey", nullptr}, {"completeKey", "kept"}}}};

    holder.initialize(kPath);

    EXPECT_EQ(setting("valuelessKey"), "<absent>");
    EXPECT_EQ(setting("completeKey"), "kept");
    EXPECT_EQ(Access::state(holder), CustomSettingsHolder::kStateLoaded);
    const Lines &calls = fake::calls();
    // The first name asked for is that of the nameless attribute. The call right after it shows
    // that the value is fetched even when the name came back null, so both are read before the
    // pair is judged.
    auto name = std::find(calls.begin(), calls.end(), "configattrib_get_name");
    ASSERT_NE(name, calls.end());
    EXPECT_EQ(*(name + 1), "configattrib_get_attrib");
}

TEST_F(FakePlatformSettingsTest, SectionReturnedLaterWins) {
    // Pairs are stored in the order the platform returns the sections, so "second" overwrites
    // "first".
    fake::platform().sections = {{{{"fakeSharedKey", "first"}}}, {{{"fakeSharedKey", "second"}}}};

    holder.initialize(kPath);

    EXPECT_EQ(setting("fakeSharedKey"), "second");
}

// Loads twice through setSettingsFile. The first load stores a pair that must survive, and the
// second runs out of memory in the middle of its first section.
TEST_F(FakePlatformSettingsTest, MemoryRunningOutEndsEverythingAndKeepsEarlierPairs) {
    setConfigurationDirectory("/cfg");
    fake::platform().sections = {{{{"oomEarlierKey", "1"}}}};
    setSettingsFile("fake.ini");
    // The third field of oomFailingKey arms an allocation failure for that attribute. One pair
    // stands before it, one after it, and one in the next section, to show where the load ends.
    fake::platform().sections = {
        {{{"oomKeptKey", "2"}, {"oomFailingKey", "3", true}, {"oomLaterKey", "4"}}},
        {{{"oomNextSectionKey", "5"}}}};
    log.clear();

    setSettingsFile("fake.ini");

    // Confirms that the armed failure was really met.
    EXPECT_TRUE(alloc_failure::taken());
    Lines lines = expected::loadedLines(kPath);
    // Every line of a full load is written except the closing one, since the exception leaves
    // initialize before its end.
    lines.pop_back();
    EXPECT_EQ(log.texts(), lines);
    EXPECT_EQ(Access::state(holder), CustomSettingsHolder::kStateLoading);
    // The failure strikes after the value was read. The handles are then released from the inside
    // out: section enumeration, source enumeration, configuration.
    EXPECT_EQ(lastCalls(4), (Lines{"configattrib_get_attrib",
                                   "configsection_enumerate_elements_free(section 0, enumeration)",
                                   "configsource_enumerate_elements_free(source, enumeration)",
                                   "delete_config(config)"}));
    EXPECT_EQ(fake::liveHandles(), 0);
    EXPECT_EQ(setting("oomEarlierKey"), "1");
    // Pairs go into the shared map one by one, so those stored before the failure stay. There is
    // no rollback to the map as it was before the load.
    EXPECT_EQ(setting("oomKeptKey"), "2");
    EXPECT_EQ(setting("oomFailingKey"), "<absent>");
    EXPECT_EQ(setting("oomLaterKey"), "<absent>");
    EXPECT_EQ(setting("oomNextSectionKey"), "<absent>");
}

// The flag nullFileName is needed because a std::string cannot hold null. The field shown is the
// path as the log prints it, with "(null)" for a missing part.
struct UnusableNameCase {
    const char *label;
    const char *directory;
    std::string fileName;
    bool nullFileName;
    std::string shown;
};

// The path is never looked up, even where a file of that name, or of the
// path cut to its 2047 characters, exists.
TEST_F(FakePlatformSettingsTest, UnusableNamesTakeTheRoadOfAMissingFileWithoutALook) {
    // The prefix has 25 characters, so the name gets 2023 and the whole path 2048, one more than
    // the longest that is accepted.
    const std::string longName(2048 - std::string("/cfg/extensions/Settings/").size(), 'n');
    const std::string longPath = "/cfg/extensions/Settings/" + longName;
    const std::vector<UnusableNameCase> cases = {
        {"no directory", nullptr, "fake.ini", false, "(null)/extensions/Settings/fake.ini"},
        {"no file name", "/cfg", "", true, "/cfg/extensions/Settings/(null)"},
        {"path of 2048 characters", "/cfg", longName, false, longPath},
    };
    for (const UnusableNameCase &c : cases) {
        SCOPED_TRACE(c.label);
        resetPlatform();
        // Makes each path that could be looked up by mistake exist, including the long path cut to
        // 2047 characters. A lookup would then succeed and change the log.
        fake::platform().existingFiles = {kPath, c.shown, longPath.substr(0, 2047)};
        setConfigurationDirectory(c.directory);
        log.clear();

        setSettingsFile(c.nullFileName ? nullptr : c.fileName.c_str());

        EXPECT_EQ(log.texts(), expected::notFoundLines(c.shown));
        EXPECT_EQ(log.lines().back().level, 2);
        EXPECT_EQ(Access::state(holder), CustomSettingsHolder::kStateLoading);
        // No platform call at all is recorded, not even an existence check.
        EXPECT_EQ(fake::calls(), Lines{});
    }
}

// One existence check settles the matter: the process name is not asked for, and the given path
// comes back unchanged.
TEST_F(FakePlatformSettingsTest, ExistingGivenPathIsUsedWithoutTheFallback) {
    EXPECT_EQ(CustomSettingsHolder::resolveSettingsFilePath(kPath), kPath);
    EXPECT_EQ(fake::calls(), (Lines{std::string("os_is_file_exist(") + kPath + ")"}));
}

// Scripts one search for the fallback. processNameAnswer is what the platform returns for the
// process name: kNameLength stands for the full length of processName, another positive number for
// a shorter one, and -1 for failure.
struct FallbackCase {
    const char *label;
    std::string processName;
    int processNameAnswer;
    bool moduleDirMissing;
    bool fallbackExists;
    const char *moduleLookedUp;  // null: the module directory is not asked for
    bool found;
};

TEST_F(FakePlatformSettingsTest, FallbackNeedsAProcessNameAModuleDirAndAFile) {
    // The two sides of the length limit: a process name of 1023 characters is used, one of 1024 is
    // refused.
    const std::string longest(1023, 'p');
    const std::string tooLong(1024, 'p');
    // In the second case the answer is 18, the length of "/opt/host/bin/host", so "EXTRA" must not
    // reach the module lookup. The pointer from longest.c_str() stays valid because longest
    // outlives the table.
    const std::vector<FallbackCase> cases = {
        {"found", "/opt/host/bin/host", fake::kNameLength, false, true, "/opt/host/bin/host", true},
        {"name ends at its length", "/opt/host/bin/hostEXTRA", 18, false, true, "/opt/host/bin/host",
         true},
        {"name of 1 character", "h", fake::kNameLength, false, true, "h", true},
        {"name of 1023 characters", longest, fake::kNameLength, false, true, longest.c_str(), true},
        {"name of 1024 characters", tooLong, fake::kNameLength, false, true, nullptr, false},
        {"empty name", "", fake::kNameLength, false, true, nullptr, false},
        {"no name", "/opt/host/bin/host", -1, false, true, nullptr, false},
        {"no module directory", "/opt/host/bin/host", fake::kNameLength, true, true,
         "/opt/host/bin/host", false},
        {"no file at the fallback", "/opt/host/bin/host", fake::kNameLength, false, false,
         "/opt/host/bin/host", false},
    };
    const std::string missing = "/cfg/extensions/Settings/missing.ini";
    // The full given path goes beneath the fallback directory, so the text holds a double slash:
    // ".../Settings//cfg/extensions/Settings/missing.ini".
    const std::string candidate = kFallbackDir + missing;
    for (const FallbackCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Plain reset and not resetPlatform, so no file exists unless the case adds the candidate.
        fake::reset();
        fake::Platform &platform = fake::platform();
        platform.processName = c.processName;
        platform.processNameAnswer = c.processNameAnswer;
        platform.moduleDirMissing = c.moduleDirMissing;
        if (c.fallbackExists) platform.existingFiles = {candidate};

        const std::string resolved = CustomSettingsHolder::resolveSettingsFilePath(missing.c_str());

        // An empty string is how the search reports that no file was found.
        EXPECT_EQ(resolved, c.found ? candidate : "");
        const Lines &calls = fake::calls();
        // When no lookup is expected this builds a call with an empty argument, which must not be
        // among the recorded calls.
        const std::string lookup = std::string("os_get_module_dir_name(") +
                                   (c.moduleLookedUp != nullptr ? c.moduleLookedUp : "") + ")";
        const bool looked = std::find(calls.begin(), calls.end(), lookup) != calls.end();
        EXPECT_EQ(looked, c.moduleLookedUp != nullptr);
        if (c.moduleLookedUp == nullptr) {
            // Without a usable process name the search ends after two platform calls, so the
            // fallback file is not looked for either.
            EXPECT_EQ(calls.size(), 2u);
        }
    }
}

}  // namespace
