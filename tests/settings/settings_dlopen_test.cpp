// Settings through the built plug-in, loaded as a host loads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "support/log_capture.h"
#include "support/plugin_library.h"
#include "support/settings_files.h"
#include "urlencoding_dfe.h"

namespace {

// Loads the plug-in anew for each test and calls the settings functions only through pointers
// taken from the loaded library. A fatal failure in SetUp keeps the test body from running, so the
// tests use the pointers without checking them again.
class DlopenSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(plugin = std::make_unique<PluginLibrary>());
        setLoggerCallback = plugin->setLoggerCallback;
        setConfigurationDir = plugin->setConfigurationDir;
        setExtensionSettings = plugin->setExtensionSettings;
        ASSERT_NE(setLoggerCallback, nullptr);
        ASSERT_NE(setConfigurationDir, nullptr);
        ASSERT_NE(setExtensionSettings, nullptr);
    }

    // The function pointers below come from this library. Locals of a test body, such as its
    // LogCapture, are destroyed before the fixture's members, so the library object outlives them.
    std::unique_ptr<PluginLibrary> plugin;
    void (*setLoggerCallback)(LoggerCallback) = nullptr;
    void (*setConfigurationDir)(const char *) = nullptr;
    void (*setExtensionSettings)(const char *) = nullptr;
};

// The only test that gives a directory, so that the name given before any
// directory comes first whatever the order of the tests.
TEST_F(DlopenSettingsTest, HostSeesTheSettingsLinesInOrder) {
    ConfigurationDir config;
    const std::string path = config.write("plugin.ini", "[plugin]\nloadedThroughPlugin = 1\n");
    // Nothing is written at settingsPath("beside.ini") itself, so the last load below can succeed
    // only through the fallback.
    FallbackSettingsFile fallback(config.settingsPath("beside.ini"), "pluginFallback = 1\n");
    LogCapture log(setLoggerCallback);

    // plugin.ini already exists in config, but no directory has been given yet, so the path is
    // composed with "(null)" and the file is not found.
    setExtensionSettings("plugin.ini");
    EXPECT_EQ(log.texts(), expected::notFoundLines("(null)/extensions/Settings/plugin.ini"));

    setConfigurationDir(config.path().c_str());
    log.clear();
    setExtensionSettings("plugin.ini");
    EXPECT_EQ(log.texts(), expected::loadedLines(path));

    log.clear();
    setExtensionSettings("absent.ini");
    EXPECT_EQ(log.texts(), expected::notFoundLines(config.settingsPath("absent.ini")));
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, 2);

    log.clear();
    setExtensionSettings("beside.ini");
    EXPECT_EQ(log.texts(), expected::loadedLines(fallback.path()));
}

TEST_F(DlopenSettingsTest, PlatformLayerIsNotExported) {
    // The last two entries are mangled C++ names, for dfe::internalSetExtensionSettings(const char
    // *) and dfe::CustomSettingsHolder::getInstance(). The list must follow a rename or a changed
    // signature, because a name that does not exist also gives null.
    const char *const hidden[] = {
        "new_config", "delete_config", "config_add_ini_file_source", "config_get_source",
        "configsource_enumerate_elements", "configsource_get_next",
        "configsection_enumerate_elements", "configsection_get_next", "configattrib_get_name",
        "configattrib_get_attrib", "configsection_enumerate_elements_free",
        "configsource_enumerate_elements_free", "os_is_file_exist", "os_get_process_name",
        "os_get_module_dir_name", "_ZN3dfe28internalSetExtensionSettingsEPKc",
        "_ZN3dfe20CustomSettingsHolder11getInstanceEv"};
    for (const char *name : hidden) EXPECT_EQ(plugin->symbol(name), nullptr) << name;
}

}  // namespace
