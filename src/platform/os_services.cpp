// File tests and module names, from the running process's own view of itself.
#include "os_services.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using PathBuffer = char[PATH_MAX];

// Writes text when it fits, with its NUL; always answers its length.
int answerText(const char *text, size_t length, char *buffer, size_t size) {
    if (buffer != nullptr && length < size) {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return static_cast<int>(length);
}

bool readProgramPath(PathBuffer &path) {
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A full buffer may hold a cut path: better no name than a wrong one.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return false;
    path[length] = '\0';
    return true;
}

const char *fileNameOf(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool namesModule(const char *path, const char *moduleName) {
    return std::strcmp(path, moduleName) == 0 || std::strcmp(fileNameOf(path), moduleName) == 0;
}

struct ModuleSearch {
    const char *moduleName;
    PathBuffer *path;
    bool found;
};

int matchSharedObject(struct dl_phdr_info *info, size_t, void *data) {
    auto *search = static_cast<ModuleSearch *>(data);
    const char *name = info->dlpi_name;
    if (name == nullptr || name[0] == '\0' || !namesModule(name, search->moduleName)) return 0;
    search->found = realpath(name, *search->path) != nullptr;
    return search->found ? 1 : 0;
}

// The program file is checked first; the loader lists the program without a name.
bool findModuleFile(const char *moduleName, PathBuffer &path) {
    if (readProgramPath(path) && namesModule(path, moduleName)) return true;
    ModuleSearch search{moduleName, &path, false};
    dl_iterate_phdr(matchSharedObject, &search);
    return search.found;
}

}  // namespace

extern "C" int os_is_file_exist(const char *path) {
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0) return 0;
    return S_ISREG(status.st_mode) ? 1 : 0;
}

extern "C" int os_get_process_name(char *buffer, size_t size) {
    PathBuffer path;
    if (!readProgramPath(path)) return -1;
    return answerText(path, std::strlen(path), buffer, size);
}

extern "C" int os_get_module_dir_name(const char *module_name, char *buffer, size_t size) {
    PathBuffer path;
    if (module_name == nullptr || !findModuleFile(module_name, path)) return -1;
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr) return -1;
    // A module in the root directory keeps "/" as its directory.
    size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    return answerText(path, length, buffer, size);
}
