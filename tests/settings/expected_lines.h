// The lines a settings load writes, as the host receives them.
#ifndef DFE_TESTS_SETTINGS_EXPECTED_LINES_H
#define DFE_TESTS_SETTINGS_EXPECTED_LINES_H

#include <string>
#include <vector>

namespace expected {

constexpr char kModule[] = "URL encoding DFE";
constexpr char kStart[] = "(common code) setExtensionSettings: start\n";

// The path goes between the brackets unchanged, so an empty one gives "settingsFilePath: []",
// which is what notFoundLines expects.
inline std::string settingsFilePathLine(const std::string &resolvedPath) {
    return "CustomSettingsHolder::initialize: settingsFilePath: [" + resolvedPath + "]\n";
}

// No line feed: the only line that ends without one.
inline std::string notFoundError(const std::string &given) {
    return "Specified custom settings file was not found (" + given + ")";
}

// Nine lines in the order they are written. The resolved path shows up in the fifth alone, so a
// caller passes the path after resolution, not the one it gave to the load.
inline std::vector<std::string> loadedLines(const std::string &resolvedPath) {
    return {kStart,
            "CustomSettingsHolder::getInstance: start\n",
            "CustomSettingsHolder::getInstance: end\n",
            "CustomSettingsHolder::initialize: start\n",
            settingsFilePathLine(resolvedPath),
            "CustomSettingsHolder::initialize: created config\n",
            "CustomSettingsHolder::initialize: config_add_ini_file_source passed\n",
            "CustomSettingsHolder::initialize: config_get_source passed\n",
            "CustomSettingsHolder::initialize: end\n"};
}

// The first four lines match loadedLines. The path line then has empty brackets, since nothing was
// resolved, and the given path appears only in the closing error. No "initialize: end" follows.
inline std::vector<std::string> notFoundLines(const std::string &path) {
    return {kStart,
            "CustomSettingsHolder::getInstance: start\n",
            "CustomSettingsHolder::getInstance: end\n",
            "CustomSettingsHolder::initialize: start\n",
            settingsFilePathLine(""),
            notFoundError(path)};
}

}  // namespace expected

#endif
