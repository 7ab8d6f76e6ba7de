#include "plugin/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "basics/errors.h"

namespace dfe_convert {

Plugin::Plugin(const std::string &path, const std::string &tried)
    : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw InputError("cannot load the plug-in: " + tried + dlerror());
    find(perProcessInit, "perProcessInit");
    find(setLoggerCallback, "setLoggerCallback");
    find(setConfigurationDir, "setConfigurationDir");
    find(setExtensionSettings, "setExtensionSettings");
    find(convertTo, "convertTo");
    find(convertFrom, "convertFrom");
    find(release, "release");
}

Plugin::~Plugin() { dlclose(handle_); }

template <typename Function>
void Plugin::find(Function &slot, const char *name) {
    slot = reinterpret_cast<Function>(dlsym(handle_, name));
    if (slot != nullptr) return;
    // The destructor does not run when the constructor throws, so the handle has to be closed
    // here.
    dlclose(handle_);
    throw InputError(path_ + ": not the plug-in: it has no entry point '" + name + "'");
}

namespace {

std::string programDirectory() {
    char path[PATH_MAX];
    // readlink adds no terminating NUL, so the returned length alone bounds the text.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    const std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

std::string pluginFilePath(const std::string &name) {
    if (name.find('/') != std::string::npos) return name;
    const std::string here = "./" + name;
    return access(here.c_str(), F_OK) == 0 ? here : name;
}

std::string pluginLoadTried(const std::string &name) {
    if (name.find('/') != std::string::npos || pluginFilePath(name) != name) return std::string();
    return "no ./" + name + " here; by the loader's search: ";
}

std::string defaultPluginPath() {
    const std::string directory = programDirectory();
    if (!directory.empty()) {
        const std::string installed = directory + "/" + DFE_INSTALLED_PLUGIN;
        // Tests presence only: an installed file that cannot be loaded is still chosen, and
        // Plugin's constructor then throws.
        if (access(installed.c_str(), F_OK) == 0) return installed;
    }
    return DFE_BUILT_PLUGIN;
}

}  // namespace dfe_convert
