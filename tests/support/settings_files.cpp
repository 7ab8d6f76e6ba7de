#include "settings_files.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

void writeFile(const std::string &path, const std::string &contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::string programDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

ConfigurationDir::ConfigurationDir() {
    std::string pattern = (fs::temp_directory_path() / "dfe-settings-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

ConfigurationDir::~ConfigurationDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ConfigurationDir::settingsPath(const std::string &fileName) const {
    return path_ + "/extensions/Settings/" + fileName;
}

std::string ConfigurationDir::write(const std::string &fileName,
                                    const std::string &contents) const {
    std::string path = settingsPath(fileName);
    writeFile(path, contents);
    return path;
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
    fs::path current = fs::path(path_).lexically_normal();
    std::error_code error;
    fs::remove(current, error);
    for (current = current.parent_path(); current != stop && current.has_relative_path();
         current = current.parent_path()) {
        if (!fs::remove(current, error)) break;
    }
}
