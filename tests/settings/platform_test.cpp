// The stand-ins for the platform's configuration and OS-services libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host_config.h"
#include "os_services.h"
#include "support/settings_files.h"

namespace {

namespace fs = std::filesystem;
using Attribs = std::vector<std::pair<std::string, std::string>>;

// Reads the attributes left to right into pairs. Name and value are copied into strings, so the
// result does not depend on the handles once the enumeration is freed.
Attribs readSection(ConfigSection *section) {
    Attribs attribs;
    ConfigSectionEnumeration *enumeration = configsection_enumerate_elements(section);
    while (ConfigAttrib *attrib = configsection_get_next(section, enumeration)) {
        attribs.emplace_back(configattrib_get_name(attrib), configattrib_get_attrib(attrib));
    }
    // One more call after the end: an exhausted enumeration must keep answering null rather than
    // start over.
    EXPECT_EQ(configsection_get_next(section, enumeration), nullptr);
    configsection_enumerate_elements_free(section, enumeration);
    return attribs;
}

// Gives one entry per section, in the order of the walk. Section names are not part of the result,
// so tests tell sections apart by their attributes and position.
std::vector<Attribs> readSource(ConfigSource *source) {
    std::vector<Attribs> sections;
    ConfigSourceEnumeration *enumeration = configsource_enumerate_elements(source);
    EXPECT_NE(enumeration, nullptr);
    while (ConfigSection *section = configsource_get_next(source, enumeration)) {
        sections.push_back(readSection(section));
    }
    EXPECT_EQ(configsource_get_next(source, enumeration), nullptr);
    configsource_enumerate_elements_free(source, enumeration);
    return sections;
}

// Each test gets its own directory and configuration. The tests never free a source themselves;
// they only delete the configuration, and TearDown does that while the directory still exists,
// since members are destroyed after it.
class HostConfigTest : public ::testing::Test {
protected:
    void TearDown() override { delete_config(config); }

    // Writes the same file name on every call, so a second call in one test would replace the
    // first contents.
    std::vector<Attribs> read(const std::string &contents) {
        const std::string path = dir.write("read.ini", contents);
        EXPECT_EQ(config_add_ini_file_source(config, path.c_str()), CONFIG_OK);
        ConfigSource *source = config_get_source(config, path.c_str());
        EXPECT_NE(source, nullptr);
        // The failed expectation above does not stop the test, so a null source must not reach
        // readSource. The empty list returned instead cannot hide the failure, which is already
        // noted.
        return source != nullptr ? readSource(source) : std::vector<Attribs>{};
    }

    ConfigurationDir dir;
    Config *config = new_config();
};

// The pair before any header forms a section of its own, and the second [b] is not merged into the
// first: three headers and the leading pair give four sections.
TEST_F(HostConfigTest, SectionsComeBackInFileOrder) {
    EXPECT_EQ(read("top = 0\n[b]\nx = 1\ny = 2\n[a]\nz = 3\n[b]\nx = 4\n"),
              (std::vector<Attribs>{{{"top", "0"}}, {{"x", "1"}, {"y", "2"}}, {{"z", "3"}},
                                    {{"x", "4"}}}));
}

// The first line lacks its closing bracket and the second has no separator. Adding the file must
// still answer CONFIG_OK, which read() checks, and the pair after them must survive.
TEST_F(HostConfigTest, RejectedLinesLeaveTheRestOfTheFile) {
    EXPECT_EQ(read("[open\nno pair here\nkept = 1\n"), (std::vector<Attribs>{{{"kept", "1"}}}));
}

// read() also returns an empty list for a null source, but its own expectation fails then, so this
// still tells an empty source from none.
TEST_F(HostConfigTest, EmptyFileIsASourceWithoutSections) {
    EXPECT_TRUE(read("").empty());
}

// Both halves matter: adding must fail, and the path must not answer a source afterwards.
// /dev/null can be opened and reads as empty, so it differs from the empty file above only in its
// type.
TEST_F(HostConfigTest, OnlyRegularFilesBecomeSources) {
    const std::string missing = dir.path() + "/missing.ini";
    const struct {
        const char *label;
        const char *path;
    } cases[] = {{"missing", missing.c_str()},
                 {"directory", dir.path().c_str()},
                 {"device", "/dev/null"},
                 {"null", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NE(config_add_ini_file_source(config, c.path), CONFIG_OK);
        EXPECT_EQ(config_get_source(config, c.path), nullptr);
    }
}

// A file read again is a second source: its path answers the latest one,
// which holds what the file holds now.
TEST_F(HostConfigTest, APathAddedTwiceAnswersTheLatestSource) {
    const std::string path = dir.write("twice.ini", "round = first\n");
    ASSERT_EQ(config_add_ini_file_source(config, path.c_str()), CONFIG_OK);
    // Kept across the second add on purpose. It is read again at the end, so adding a path anew
    // must neither free nor alter the source handed out earlier.
    ConfigSource *first = config_get_source(config, path.c_str());
    dir.write("twice.ini", "round = second\n");
    ASSERT_EQ(config_add_ini_file_source(config, path.c_str()), CONFIG_OK);

    ConfigSource *latest = config_get_source(config, path.c_str());
    ASSERT_NE(latest, nullptr);
    EXPECT_NE(latest, first);
    EXPECT_EQ(readSource(latest), (std::vector<Attribs>{{{"round", "second"}}}));
    EXPECT_EQ(readSource(first), (std::vector<Attribs>{{{"round", "first"}}}));
}

// Asking with the wrong source must answer null without moving the enumeration: first.ini has a
// single section, and the next call with the right source must still find it.
TEST_F(HostConfigTest, EnumerationWalksOnlyWhatStartedIt) {
    const std::string first = dir.write("first.ini", "a = 1\n");
    const std::string second = dir.write("second.ini", "b = 2\n");
    ASSERT_EQ(config_add_ini_file_source(config, first.c_str()), CONFIG_OK);
    ASSERT_EQ(config_add_ini_file_source(config, second.c_str()), CONFIG_OK);
    ConfigSource *firstSource = config_get_source(config, first.c_str());
    ConfigSource *secondSource = config_get_source(config, second.c_str());
    ConfigSourceEnumeration *enumeration = configsource_enumerate_elements(firstSource);

    EXPECT_EQ(configsource_get_next(secondSource, enumeration), nullptr);
    EXPECT_NE(configsource_get_next(firstSource, enumeration), nullptr);
    configsource_enumerate_elements_free(firstSource, enumeration);
}

// The null handle alone must decide the answer, whatever the path names. The three freeing calls
// at the end have no result to compare; getting through them is the check.
TEST(HostConfigNullTest, NullHandlesAnswerNullAndFreeNothing) {
    EXPECT_EQ(config_add_ini_file_source(nullptr, "/etc/hostname"), CONFIG_ERROR_ARGUMENT);
    EXPECT_EQ(config_get_source(nullptr, "/etc/hostname"), nullptr);
    EXPECT_EQ(configsource_enumerate_elements(nullptr), nullptr);
    EXPECT_EQ(configsource_get_next(nullptr, nullptr), nullptr);
    EXPECT_EQ(configsection_enumerate_elements(nullptr), nullptr);
    EXPECT_EQ(configsection_get_next(nullptr, nullptr), nullptr);
    EXPECT_EQ(configattrib_get_name(nullptr), nullptr);
    EXPECT_EQ(configattrib_get_attrib(nullptr), nullptr);
    configsource_enumerate_elements_free(nullptr, nullptr);
    configsection_enumerate_elements_free(nullptr, nullptr);
    delete_config(nullptr);
}

// The link counts as existing because it leads to a regular file, and an empty file counts as
// well. Directories, devices and a null path do not.
TEST(OsServicesTest, OnlyExistingRegularFilesExist) {
    ConfigurationDir dir;
    const std::string file = dir.write("file.ini", "");
    const std::string link = dir.path() + "/link.ini";
    fs::create_symlink(file, link);
    const std::string missing = dir.path() + "/missing.ini";
    const struct {
        const char *path;
        int exists;
    } cases[] = {{file.c_str(), 1},         {link.c_str(), 1}, {dir.path().c_str(), 0},
                 {missing.c_str(), 0},      {"/dev/null", 0},  {nullptr, 0}};
    for (const auto &c : cases) {
        // Streaming a null char pointer is undefined, so the null case is labelled by hand.
        EXPECT_EQ(os_is_file_exist(c.path), c.exists) << (c.path != nullptr ? c.path : "null");
    }
}

// The answer is the length without the NUL, while building a string from the buffer relies on the
// NUL being there.
TEST(OsServicesTest, ProcessNameIsTheProgramFile) {
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    char name[PATH_MAX];

    ASSERT_EQ(os_get_process_name(name, sizeof name), static_cast<int>(program.size()));
    EXPECT_EQ(std::string(name), program);
}

TEST(OsServicesTest, TooSmallBufferGetsTheLengthAndNoText) {
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    // Four characters and no NUL, so the comparison below must pass the size. A length above the
    // size given is how the caller learns that the text did not fit.
    char name[4] = {'k', 'e', 'p', 't'};

    EXPECT_EQ(os_get_process_name(name, sizeof name), static_cast<int>(program.size()));
    EXPECT_EQ(std::string(name, sizeof name), "kept");
}

// A text fits only with its NUL: a buffer of exactly its length gets the
// length and not one byte written, one byte more gets the text and the NUL
// and nothing past them. Both name functions.
TEST(OsServicesTest, ABufferFitsTheTextOnlyWithItsNul) {
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    const struct {
        const char *label;
        std::string text;
        int (*answer)(char *, size_t);
    } functions[] = {
        {"process name", program, [](char *b, size_t s) { return os_get_process_name(b, s); }},
        {"module directory", programDir(), [](char *b, size_t s) {
             // The path is read again here because only a lambda without captures converts to a
             // plain function pointer, so program cannot be used.
             return os_get_module_dir_name(
                 fs::read_symlink("/proc/self/exe").string().c_str(), b, s);
         }}};
    for (const auto &f : functions) {
        SCOPED_TRACE(f.label);
        const size_t length = f.text.size();
        for (size_t size : {length - 1, length, length + 1}) {
            // Two bytes longer than the text, so even the largest size tried leaves one byte
            // behind it to show an overrun.
            std::string buffer(length + 2, '#');
            EXPECT_EQ(f.answer(buffer.data(), size), static_cast<int>(length)) << size;
            // For the text "/a" the buffer is "####": sizes 1 and 2 must leave it so, and size 3
            // must give "/a", the NUL and one "#".
            const std::string expected =
                size > length ? f.text + '\0' + '#' : std::string(length + 2, '#');
            EXPECT_EQ(buffer, expected) << size;
        }
    }
}

// dladdr names the file loaded at the address of printf. Resolving links in that name gives the
// real directory, and an empty string means the lookup failed.
std::string directoryOfLoadedLibc() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&std::printf), &info) == 0) return {};
    return fs::canonical(info.dli_fname).parent_path().string();
}

// A module can be named by its full path or by its last component alone, and the program itself
// counts as a module.
TEST(OsServicesTest, ModuleDirectoryIsFoundByPathOrFileName) {
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    const std::string programFileName = fs::path(program).filename().string();
    const struct {
        const char *module;
        std::string dir;
    } cases[] = {{program.c_str(), programDir()},
                 {programFileName.c_str(), programDir()},
                 {"libc.so.6", directoryOfLoadedLibc()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        char dir[PATH_MAX];
        // Must stop the test on a mismatch: dir is not initialized, so it may only be read as a
        // string once the call has filled it.
        ASSERT_EQ(os_get_module_dir_name(c.module, dir, sizeof dir), static_cast<int>(c.dir.size()));
        EXPECT_EQ(std::string(dir), c.dir);
    }
}

// -1 is kept for a module that is not found. A buffer that is too small gets the length instead,
// so the two cases can be told apart.
TEST(OsServicesTest, UnknownModuleHasNoDirectory) {
    char dir[PATH_MAX];
    EXPECT_EQ(os_get_module_dir_name("no-such-module.so", dir, sizeof dir), -1);
    EXPECT_EQ(os_get_module_dir_name(nullptr, dir, sizeof dir), -1);
}

}  // namespace
