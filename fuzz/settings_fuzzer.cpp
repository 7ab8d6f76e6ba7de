// Arbitrary bytes as the settings file, loaded through setExtensionSettings
// with a logger registered. Whatever the file holds, the load completes and
// every pair the INI reader finds in it is in the holder with the value of
// its last occurrence.
#include <ini.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "common/custom_settings_holder_test_access.h"
#include "fuzz_support.h"

namespace {

constexpr char kFileName[] = "fuzz.ini";
std::string configurationDir;
std::string settingsPath;

void removeConfigurationDir() { std::filesystem::remove_all(configurationDir); }

void checkingLogger(int32_t level, const char *module, const char *message) {
    FUZZ_CHECK(level == 4);  // an error line would mean the file went missing
    FUZZ_CHECK(std::strcmp(module, "URL encoding DFE") == 0);
    FUZZ_CHECK(std::strlen(message) > 0);
}

void writeSettingsFile(std::string_view bytes) {
    FILE *file = std::fopen(settingsPath.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    FUZZ_CHECK(std::fclose(file) == 0);
}

// The pairs, last occurrence winning, as the INI reader itself sees them.
int collectPair(void *user, const char *, const char *name, const char *value) {
    if (value != nullptr) (*static_cast<std::map<std::string, std::string> *>(user))[name] = value;
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char pattern[] = "/tmp/dfe-settings-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    configurationDir = pattern;
    std::atexit(removeConfigurationDir);
    std::filesystem::create_directories(configurationDir + "/extensions/Settings");
    settingsPath = configurationDir + "/extensions/Settings/" + kFileName;
    setConfigurationDir(pattern);
    setLoggerCallback(checkingLogger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    writeSettingsFile(bytes);
    setExtensionSettings(kFileName);

    const dfe::CustomSettingsHolder &holder = dfe::CustomSettingsHolder::getInstance();
    using Access = dfe::CustomSettingsHolderTestAccess;
    FUZZ_CHECK(Access::state(holder) == dfe::CustomSettingsHolder::kStateLoaded);
    // A string reader stops at a NUL byte where a file reader goes on, so
    // only files without one have a second reading to compare with.
    if (bytes.find('\0') != std::string_view::npos) return 0;
    std::map<std::string, std::string> expected;
    ini_parse_string(std::string(bytes).c_str(), collectPair, &expected);
    for (const auto &pair : expected) {
        auto found = Access::settings(holder).find(pair.first);
        FUZZ_CHECK(found != Access::settings(holder).end());
        FUZZ_CHECK(found->second == pair.second);
    }
    return 0;
}
