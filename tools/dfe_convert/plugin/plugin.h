// The plug-in, loaded with dlopen exactly as a host application loads it.
#ifndef DFE_CONVERT_PLUGIN_H
#define DFE_CONVERT_PLUGIN_H

#include <memory>
#include <string>
#include <string_view>

#include "urlencoding_dfe.h"

namespace dfe_convert {

// The bytes a Buffer holds.
inline std::string_view viewOf(const Buffer &buffer) {
    return {reinterpret_cast<const char *>(buffer.data), buffer.length};
}

// The entry points this host calls, wherever they come from.
struct EntryPoints {
    decltype(&::perProcessInit) perProcessInit;
    decltype(&::setLoggerCallback) setLoggerCallback;
    decltype(&::setConfigurationDir) setConfigurationDir;
    decltype(&::setExtensionSettings) setExtensionSettings;
    decltype(&::convertTo) convertTo;
    decltype(&::convertFrom) convertFrom;
    decltype(&::release) release;
};

class Plugin : public EntryPoints {
public:
    // Throws InputError naming the library when it does not load or lacks an
    // entry point this host calls. `tried` goes before the loader's words for
    // why it did not load.
    explicit Plugin(const std::string &path, const std::string &tried = std::string());
    ~Plugin();
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

private:
    template <typename Function>
    void find(Function &slot, const char *name);

    std::string path_;
    void *handle_;
};

// The output Entity of one call, handed back to the plug-in when it goes.
class ConvertedEntity {
public:
    explicit ConvertedEntity(const EntryPoints &plugin) : release_(plugin.release) {}
    ~ConvertedEntity() { release_(entity_); }
    ConvertedEntity(const ConvertedEntity &) = delete;
    ConvertedEntity &operator=(const ConvertedEntity &) = delete;

    Entity **slot() { return &entity_; }
    const Entity *get() const { return entity_; }

private:
    decltype(&::release) release_;
    Entity *entity_ = nullptr;
};

// The plug-in installed beside this program when there is one, else the one
// of the build tree the program was built in.
std::string defaultPluginPath();

// What dlopen is given for the plug-in the user named: a name with a slash is
// a path; one without is the file of the current directory when there is
// one, else a name for the loader to search its library path for.
std::string pluginFilePath(const std::string &name);

// What a failed load says was tried for `name`, before the loader's own words.
std::string pluginLoadTried(const std::string &name);

}  // namespace dfe_convert

#endif
