/*
 * Puts settings files where the extension looks for them, either inside a TempDir or beneath the
 * parent of the program's own directory. The fallback file is written on construction and removed,
 * with the directories it leaves empty, on destruction.
 */
#include "settings_files.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string programDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

std::string ConfigurationDir::settingsPath(const std::string &fileName) const {
    return dir_.file("extensions/Settings/" + fileName);
}

std::string ConfigurationDir::write(const std::string &fileName,
                                    const std::string &contents) const {
    return dir_.write("extensions/Settings/" + fileName, contents);
}

FallbackSettingsFile::FallbackSettingsFile(const std::string &composedPath,
                                           const std::string &contents)
    : path_(programDir() + "/../DfeConfig/extensions/Settings/" + composedPath) {
    writeFile(path_, contents);
}

FallbackSettingsFile::~FallbackSettingsFile() {
    // Up to the program's parent, only directories left empty go: others
    // may still be in use.
    const fs::path stop = fs::path(programDir()).parent_path().lexically_normal();
    // Without normalising, the walk upwards would step through "bin/.." as well;
    // "/t/bin/../DfeConfig" becomes "/t/DfeConfig", whose parent is the stop "/t".
    fs::path current = fs::path(path_).lexically_normal();
    std::error_code error;
    fs::remove(current, error);
    for (current = current.parent_path(); current != stop && current.has_relative_path();
         current = current.parent_path()) {
        // remove refuses a directory that still holds something, which ends the walk.
        if (!fs::remove(current, error)) break;
    }
}
