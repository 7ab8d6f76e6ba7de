/*
 * Creates a uniquely named directory, resolves and writes files inside it, and removes the whole
 * tree on destruction. TempDir::write goes through the free function writeFile, which also serves
 * paths elsewhere.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "dfe-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports a failed removal there, since throwing from a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string &name) const { return (fs::path(path_) / name).string(); }

std::string TempDir::write(const std::string &name, const std::string &content) const {
    const std::string path = file(name);
    writeFile(path, content);
    return path;
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> all;
    for (const auto &item : fs::directory_iterator(path_)) all.push_back(item.path().filename());
    return all;
}

void writeFile(const std::string &path, const std::string &contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A failed open is caught here too, as writing to an unopened stream sets its fail state.
    if (!file) throw std::runtime_error("cannot write " + path);
}
