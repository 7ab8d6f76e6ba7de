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

// Each enumeration remembers what it walks, so it is never used on another.
struct ConfigSectionEnumeration {
    const ConfigSection *owner;
    size_t next;
};

// A section carries the one walk of its attributes, so that starting it
// needs no memory: a walk that could not start would skip the section's
// pairs without anyone noticing.
struct ConfigSection {
    std::string name;
    std::vector<ConfigAttrib> attribs;
    ConfigSectionEnumeration walk{nullptr, 0};
};

struct ConfigSource {
    std::string path;
    std::vector<ConfigSection> sections;
};

struct Config {
    std::vector<std::unique_ptr<ConfigSource>> sources;
};

struct ConfigSourceEnumeration {
    const ConfigSource *owner;
    size_t next;
};

#endif
