// Owners of what the configuration library hands out: whatever way a load
// ends, an exception included, every enumeration that was started is ended
// and the configuration is deleted, in the reverse order of their start.
#ifndef DFE_COMMON_CONFIG_HANDLES_H
#define DFE_COMMON_CONFIG_HANDLES_H

#include <memory>

#include "host_config.h"

namespace dfe {

struct ConfigDeleter {
    void operator()(Config *configuration) const { delete_config(configuration); }
};
using ConfigHandle = std::unique_ptr<Config, ConfigDeleter>;

// The library is told the end even of an enumeration it refused (null).
class SourceSections {
public:
    explicit SourceSections(ConfigSource *source)
        : source_(source), enumeration_(configsource_enumerate_elements(source)) {}
    ~SourceSections() { configsource_enumerate_elements_free(source_, enumeration_); }
    SourceSections(const SourceSections &) = delete;
    SourceSections &operator=(const SourceSections &) = delete;

    bool started() const { return enumeration_ != nullptr; }
    ConfigSection *next() { return configsource_get_next(source_, enumeration_); }

private:
    ConfigSource *source_;
    ConfigSourceEnumeration *enumeration_;
};

class SectionAttribs {
public:
    explicit SectionAttribs(ConfigSection *section)
        : section_(section), enumeration_(configsection_enumerate_elements(section)) {}
    ~SectionAttribs() { configsection_enumerate_elements_free(section_, enumeration_); }
    SectionAttribs(const SectionAttribs &) = delete;
    SectionAttribs &operator=(const SectionAttribs &) = delete;

    bool started() const { return enumeration_ != nullptr; }
    ConfigAttrib *next() { return configsection_get_next(section_, enumeration_); }

private:
    ConfigSection *section_;
    ConfigSectionEnumeration *enumeration_;
};

}  // namespace dfe

#endif
