// How the configuration stand-in reads each answer of the INI reader. This
// program defines ini_parse_file itself, so the stand-in, linked in as a
// static library, calls this scripted reader instead of inih's.
#include <gtest/gtest.h>
#include <ini.h>

#include <string>

#include "host_config.h"
#include "support/settings_files.h"

namespace {

int scriptedAnswer = 0;

}  // namespace

extern "C" int ini_parse_file(FILE *, ini_handler, void *) {
    return scriptedAnswer;
}

namespace {

TEST(IniReaderAnswers, OnlyAPositiveLineNumberStillMakesASource) {
    const struct {
        const char *label;
        int readerAnswer;
        int expected;
    } cases[] = {
        {"read whole", 0, CONFIG_OK},
        {"a line rejected, the others read", 7, CONFIG_OK},
        {"could not open", -1, CONFIG_ERROR_OPEN},
        {"out of memory", -2, CONFIG_ERROR_MEMORY},
        {"read error of newer readers", -3, CONFIG_ERROR_READ},
        {"any other failure", -99, CONFIG_ERROR_READ},
    };
    ConfigurationDir dir;
    const std::string path = dir.write("answers.ini", "name = value\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        scriptedAnswer = c.readerAnswer;
        Config *config = new_config();

        EXPECT_EQ(config_add_ini_file_source(config, path.c_str()), c.expected);
        EXPECT_EQ(config_get_source(config, path.c_str()) != nullptr, c.expected == CONFIG_OK);
        delete_config(config);
    }
}

}  // namespace
