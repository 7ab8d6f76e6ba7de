// Walking a source's sections and a section's attributes.
#include <new>

#include "host_config_types.h"

extern "C" ConfigSourceEnumeration *configsource_enumerate_elements(ConfigSource *source) {
    if (source == nullptr) return nullptr;
    return new (std::nothrow) ConfigSourceEnumeration{source, 0};
}

extern "C" ConfigSection *configsource_get_next(ConfigSource *source,
                                                ConfigSourceEnumeration *enumeration) {
    if (source == nullptr || enumeration == nullptr) return nullptr;
    if (enumeration->source != source) return nullptr;
    if (enumeration->next >= source->sections.size()) return nullptr;
    return &source->sections[enumeration->next++];
}

extern "C" void configsource_enumerate_elements_free(ConfigSource *,
                                                     ConfigSourceEnumeration *enumeration) {
    delete enumeration;
}

extern "C" ConfigSectionEnumeration *configsection_enumerate_elements(ConfigSection *section) {
    if (section == nullptr) return nullptr;
    section->walk = ConfigSectionEnumeration{section, 0};
    return &section->walk;
}

extern "C" ConfigAttrib *configsection_get_next(ConfigSection *section,
                                                ConfigSectionEnumeration *enumeration) {
    if (section == nullptr || enumeration == nullptr) return nullptr;
    if (enumeration->section != section) return nullptr;
    if (enumeration->next >= section->attribs.size()) return nullptr;
    return &section->attribs[enumeration->next++];
}

extern "C" void configsection_enumerate_elements_free(ConfigSection *,
                                                      ConfigSectionEnumeration *) {}

extern "C" const char *configattrib_get_name(const ConfigAttrib *attrib) {
    return attrib != nullptr ? attrib->name.c_str() : nullptr;
}

extern "C" const char *configattrib_get_attrib(const ConfigAttrib *attrib) {
    if (attrib == nullptr || !attrib->hasValue) return nullptr;
    return attrib->value.c_str();
}
