// Settings files on disk for tests: a configuration directory of a test's
// own, and files beneath the test program's fallback settings directory.
#ifndef DFE_TESTS_SUPPORT_SETTINGS_FILES_H
#define DFE_TESTS_SUPPORT_SETTINGS_FILES_H

#include <string>

#include "temp_dir.h"

// The directory of the running test program.
std::string programDir();

// A configuration directory of a test's own: a TempDir.
class ConfigurationDir {
public:
    const std::string &path() const { return dir_.path(); }
    // The path the extension composes for fileName.
    std::string settingsPath(const std::string &fileName) const;
    // Writes the settings file fileName and answers its path.
    std::string write(const std::string &fileName, const std::string &contents) const;

private:
    TempDir dir_;
};

// The file the extension falls back to for a composed path that names no
// file: beneath "<program dir>/../DfeConfig/extensions/Settings/". Removed,
// with the directories it alone needed, when the instance ends.
class FallbackSettingsFile {
public:
    FallbackSettingsFile(const std::string &composedPath, const std::string &contents);
    ~FallbackSettingsFile();
    FallbackSettingsFile(const FallbackSettingsFile &) = delete;
    FallbackSettingsFile &operator=(const FallbackSettingsFile &) = delete;

    // As the extension spells it, "/../" and all.
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

#endif
