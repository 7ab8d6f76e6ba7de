// Loads the built plug-in the way a host does and finds its entry points;
// throws when it cannot load or an entry point is missing.
#ifndef DFE_TESTS_SUPPORT_PLUGIN_LIBRARY_H
#define DFE_TESTS_SUPPORT_PLUGIN_LIBRARY_H

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "urlencoding_dfe.h"

// Opens a shared library and looks up each entry point by name into a public function pointer that
// tests call like the function itself. The constructor throws std::runtime_error at the first
// failure, so in a finished object none of these pointers is null. The destructor closes the
// library, so the pointers, and whatever symbol answers, must not be used after the object is
// gone.
class PluginLibrary {
public:
    // RTLD_NOW binds every undefined function at load time, so an unresolved one fails here and
    // not at its first call; RTLD_LOCAL keeps the library's symbols from serving libraries loaded
    // later.
    explicit PluginLibrary(const char *path = DFE_PLUGIN_PATH)
        : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) throw std::runtime_error(dlerror());
        find(convertTo, "convertTo");
        find(convertFrom, "convertFrom");
        find(release, "release");
        find(perProcessInit, "perProcessInit");
        find(perProcessTerm, "perProcessTerm");
        find(init, "init");
        find(resetContext, "resetContext");
        find(releaseContext, "releaseContext");
        find(setConvertToCallback, "setConvertToCallback");
        find(setConvertFromCallback, "setConvertFromCallback");
        find(setLoggerCallback, "setLoggerCallback");
        find(setConfigurationDir, "setConfigurationDir");
        find(setExtensionSettings, "setExtensionSettings");
    }
    ~PluginLibrary() { dlclose(handle_); }
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    // Any symbol the library exports, or null.
    void *symbol(const char *name) const { return dlsym(handle_, name); }

    // decltype takes just the type from the declaration, so the program need not link the
    // function; the leading :: picks the global one over this member.
    decltype(&::convertTo) convertTo;
    decltype(&::convertFrom) convertFrom;
    decltype(&::release) release;
    decltype(&::perProcessInit) perProcessInit;
    decltype(&::perProcessTerm) perProcessTerm;
    decltype(&::init) init;
    decltype(&::resetContext) resetContext;
    decltype(&::releaseContext) releaseContext;
    decltype(&::setConvertToCallback) setConvertToCallback;
    decltype(&::setConvertFromCallback) setConvertFromCallback;
    decltype(&::setLoggerCallback) setLoggerCallback;
    decltype(&::setConfigurationDir) setConfigurationDir;
    decltype(&::setExtensionSettings) setExtensionSettings;

private:
    template <typename Function>
    void find(Function &slot, const char *name) {
        slot = reinterpret_cast<Function>(symbol(name));
        if (slot == nullptr) throw std::runtime_error(std::string("missing entry point ") + name);
    }
    void *handle_;
};

#endif
