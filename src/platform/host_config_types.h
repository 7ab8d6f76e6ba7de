// What the configuration handles point at. Sources are held by pointer so
// that their handles stay valid while more files are added.
#ifndef DFE_PLATFORM_HOST_CONFIG_TYPES_H
#define DFE_PLATFORM_HOST_CONFIG_TYPES_H

#include <memory>
#include <string>
#include <vector>

#include "host_config.h"

struct ConfigAttrib {
    std::string name;
    std::string value;
    bool hasValue;
};

struct ConfigSection {
    std::string name;
    std::vector<ConfigAttrib> attribs;
};

struct ConfigSource {
    std::string path;
    std::vector<ConfigSection> sections;
};

struct Config {
    std::vector<std::unique_ptr<ConfigSource>> sources;
};

// Each enumeration remembers what it walks, so it is never used on another.
struct ConfigSourceEnumeration {
    const ConfigSource *source;
    size_t next;
};

struct ConfigSectionEnumeration {
    const ConfigSection *section;
    size_t next;
};

#endif
