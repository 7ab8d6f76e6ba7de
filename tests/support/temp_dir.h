// A fresh directory under the system's temporary directory for one test,
// removed with everything in it when the instance ends.
#ifndef DFE_TESTS_SUPPORT_TEMP_DIR_H
#define DFE_TESTS_SUPPORT_TEMP_DIR_H

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // The path of `name` inside; nothing is made.
    std::string file(const std::string &name) const;
    // Writes `content` to `name` inside, with the directories it needs, and
    // answers its path; throws when it cannot.
    std::string write(const std::string &name, const std::string &content) const;
    // The names of what lies directly inside.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

// Writes `contents` to `path`, creating its parent directories; throws when
// it cannot.
void writeFile(const std::string &path, const std::string &contents);

#endif
