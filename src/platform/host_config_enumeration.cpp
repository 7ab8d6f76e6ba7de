// Walking a source's sections and a section's attributes.
#include <new>

#include "host_config_types.h"

namespace {

// The next of an owner's elements, or null at the end, for a null handle
// and for an enumeration of another owner.
template <typename Owner, typename Enumeration, typename Element>
Element *nextOf(Owner *owner, Enumeration *enumeration, std::vector<Element> Owner::*elements) {
    if (owner == nullptr || enumeration == nullptr || enumeration->owner != owner) return nullptr;
    std::vector<Element> &all = owner->*elements;
    // The position moves only when an element is answered: with two elements the calls give index
    // 0, then 1, then null, and next stays at 2, so further calls keep answering null. The pointer
    // leads into the owner's vector and would dangle if that vector reallocated.
    return enumeration->next < all.size() ? &all[enumeration->next++] : nullptr;
}

}  // namespace

extern "C" ConfigSourceEnumeration *configsource_enumerate_elements(ConfigSource *source) {
    if (source == nullptr) return nullptr;
    // Running out of memory gives null instead of an exception crossing the C boundary;
    // configsource_get_next then answers null at once, as for a source without sections.
    return new (std::nothrow) ConfigSourceEnumeration{source, 0};
}

extern "C" ConfigSection *configsource_get_next(ConfigSource *source,
                                                ConfigSourceEnumeration *enumeration) {
    return nextOf(source, enumeration, &ConfigSource::sections);
}

extern "C" void configsource_enumerate_elements_free(ConfigSource *,
                                                     ConfigSourceEnumeration *enumeration) {
    delete enumeration;
}

extern "C" ConfigSectionEnumeration *configsection_enumerate_elements(ConfigSection *section) {
    if (section == nullptr) return nullptr;
    // Starting again rewinds the section's single walk, so two loops over one section cannot be
    // nested: they would share one position.
    section->walk = ConfigSectionEnumeration{section, 0};
    return &section->walk;
}

extern "C" ConfigAttrib *configsection_get_next(ConfigSection *section,
                                                ConfigSectionEnumeration *enumeration) {
    return nextOf(section, enumeration, &ConfigSection::attribs);
}

// The walk is a member of its section, so there is nothing to release.
extern "C" void configsection_enumerate_elements_free(ConfigSection *,
                                                      ConfigSectionEnumeration *) {}

extern "C" const char *configattrib_get_name(const ConfigAttrib *attrib) {
    return attrib != nullptr ? attrib->name.c_str() : nullptr;
}

extern "C" const char *configattrib_get_attrib(const ConfigAttrib *attrib) {
    // A present but empty value answers "", not null.
    if (attrib == nullptr || !attrib->hasValue) return nullptr;
    return attrib->value.c_str();
}
