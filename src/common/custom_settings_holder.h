// The name/value pairs of the settings files the host named, kept for the
// life of the library. Nothing in the extension reads them yet; loading shows
// only in the lines it writes.
#ifndef DFE_COMMON_CUSTOM_SETTINGS_HOLDER_H
#define DFE_COMMON_CUSTOM_SETTINGS_HOLDER_H

#include <cstdint>
#include <map>
#include <string>

#include "host_config.h"

namespace dfe {

// Texts are bytes; std::string orders them byte by byte, as unsigned char.
using ByteString = std::string;
using SettingsMap = std::map<ByteString, ByteString>;

// Shared by the holder and by the entry point that refuses unusable names.
constexpr const char kSettingsFileNotFound[] = "Specified custom settings file was not found (%s)";

class CustomSettingsHolder {
public:
    static constexpr int32_t kStateLoading = 0;  // the last load did not complete
    static constexpr int32_t kStateCreated = 1;  // never loaded
    static constexpr int32_t kStateLoaded = 2;

    static CustomSettingsHolder &getInstance();

    // Loads the settings file for path into the map, adding to earlier
    // loads and replacing equal names. Never throws: running out of memory
    // ends the load, keeping the pairs stored before it.
    void initialize(const char *path);

    // The path itself when it names a file, else the same path beneath the
    // host program's settings directory when that names a file, else "".
    static ByteString resolveSettingsFilePath(const char *path);

    // For the library's own tests; no host can reach these.
    int32_t state() const { return state_; }
    const SettingsMap &settings() const { return settings_; }

private:
    CustomSettingsHolder() = default;

    void load(const char *path);
    void loadSections(ConfigSource *source);
    void storeSection(ConfigSection *section);
    void storeAttrib(const ConfigAttrib *attrib);

    int32_t state_ = kStateCreated;
    SettingsMap settings_;
};

}  // namespace dfe

#endif
