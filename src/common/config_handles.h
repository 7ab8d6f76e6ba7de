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

// One enumeration of the elements of a source or a section. The library is
// told the end even of an enumeration it refused (null).
template <typename Owner, typename Enumeration, typename Element,
          Enumeration *(*start)(Owner *), Element *(*step)(Owner *, Enumeration *),
          void (*finish)(Owner *, Enumeration *)>
class ConfigEnumeration {
public:
    explicit ConfigEnumeration(Owner *owner) : owner_(owner), enumeration_(start(owner)) {}
    ~ConfigEnumeration() { finish(owner_, enumeration_); }
    ConfigEnumeration(const ConfigEnumeration &) = delete;
    ConfigEnumeration &operator=(const ConfigEnumeration &) = delete;

    bool started() const { return enumeration_ != nullptr; }
    Element *next() { return step(owner_, enumeration_); }

private:
    Owner *owner_;
    Enumeration *enumeration_;
};

using SourceSections =
    ConfigEnumeration<ConfigSource, ConfigSourceEnumeration, ConfigSection,
                      configsource_enumerate_elements, configsource_get_next,
                      configsource_enumerate_elements_free>;
using SectionAttribs =
    ConfigEnumeration<ConfigSection, ConfigSectionEnumeration, ConfigAttrib,
                      configsection_enumerate_elements, configsection_get_next,
                      configsection_enumerate_elements_free>;

}  // namespace dfe

#endif
