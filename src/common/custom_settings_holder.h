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

class CustomSettingsHolder {
public:
    static constexpr int32_t kStateLoading = 0;  // the last load did not complete
    static constexpr int32_t kStateCreated = 1;  // never loaded
    static constexpr int32_t kStateLoaded = 2;

    static CustomSettingsHolder &getInstance();

    // Loads the settings file for path into the map, adding to earlier
    // loads and replacing equal names. Running out of memory ends the load
    // with std::bad_alloc, the one exception it lets out: by then every
    // enumeration it started is ended and the configuration deleted, state
    // stays 0 and the map keeps the pairs stored before.
    void initialize(const char *path);

    // The road of a load that finds no file, for a path that must not be
    // looked up: one composed without a directory or a file name, or too
    // long to be opened whole. The path is only shown in the error line.
    void initializeNotFound(const char *path);

    // The path itself when it names a file, else the same path beneath the
    // host program's settings directory when that names a file, else "".
    static ByteString resolveSettingsFilePath(const char *path);

private:
    // Nothing in the extension reads the state or the pairs; tests do.
    friend class CustomSettingsHolderTestAccess;

    CustomSettingsHolder() = default;

    void start();
    void load(const char *path, const ByteString &settingsFilePath);
    void loadSections(ConfigSource *source);
    void storeSection(ConfigSection *section);
    void storeAttrib(const ConfigAttrib *attrib);

    int32_t state_ = kStateCreated;
    SettingsMap settings_;
};

}  // namespace dfe

#endif
