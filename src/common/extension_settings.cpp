// The directory and the file through which the host names the extension's
// settings.
#include "common/extension_settings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/custom_settings_holder.h"
#include "common/host_log.h"

namespace dfe {
namespace {

constexpr char kSetExtensionSettingsStart[] = "(common code) setExtensionSettings: start\n";
constexpr char kSettingsPathFormat[] = "%s/extensions/Settings/%s";
constexpr size_t kMaxSettingsPathLength = 2047;

// Our own copy: the host's text need not outlive the call that gave it.
std::unique_ptr<char[]> configurationDir;

// The whole path, never cut: a cut path can name a different file. Empty
// only when the formatter cannot count it, for texts beyond any path's size.
ByteString composeSettingsPath(const char *directory, const char *fileName) {
    int length = std::snprintf(nullptr, 0, kSettingsPathFormat, textOrNull(directory),
                               textOrNull(fileName));
    if (length < 0) return {};
    ByteString path(static_cast<size_t>(length), '\0');
    std::snprintf(&path[0], path.size() + 1, kSettingsPathFormat, textOrNull(directory),
                  textOrNull(fileName));
    return path;
}

}  // namespace

void storeConfigurationDir(const char *directory) {
    configurationDir.reset();
    if (directory == nullptr) return;
    size_t size = std::strlen(directory) + 1;
    // Without memory for the copy there is no directory, rather than a stale one.
    configurationDir.reset(new (std::nothrow) char[size]);
    if (configurationDir) std::memcpy(configurationDir.get(), directory, size);
}

void internalSetExtensionSettings(const char *fileName) {
    logTrace(kSetExtensionSettingsStart);
    const char *directory = configurationDir.get();
    const ByteString path = composeSettingsPath(directory, fileName);
    CustomSettingsHolder &holder = CustomSettingsHolder::getInstance();
    if (directory == nullptr || fileName == nullptr || path.empty() ||
        path.size() > kMaxSettingsPathLength) {
        holder.initializeNotFound(path.c_str());
    } else {
        holder.initialize(path.c_str());
    }
}

}  // namespace dfe
