/*
 * Answers the configuration and OS-service calls from one global script that a test fills in
 * beforehand. Each extern "C" function records its call before it looks at the script, so a call
 * scripted to fail is listed too. Starting a walk over the source turns the scripted sections into
 * handles, and later calls step through them by a position kept in the enumeration. The state is
 * plain globals without locking, so calls must come from one thread at a time.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstring>

#include "host_config.h"
#include "os_services.h"
#include "support/alloc_failure.h"

struct Config {};
struct ConfigSource {};
// Points into script.sections, so the scripted sections must not change while a walk is under way.
struct ConfigAttrib {
    const fake::Attribute *script;
};
// The index leads back to the scripted section, for its enumerationFails flag and for the name in
// the recorded calls.
struct ConfigSection {
    size_t index;
    std::vector<ConfigAttrib> attribs;
};
struct ConfigSourceEnumeration {
    size_t next;
};
struct ConfigSectionEnumeration {
    size_t next;
};

namespace fake {
namespace {

Platform script;
std::vector<std::string> recorded;
// Goes up only when a handle is really returned and down only when a non-null one is freed, so
// scripted failures leave it balanced.
int live = 0;
ConfigSource theSource;
std::vector<ConfigSection> sectionHandles;

void record(const std::string &call) { recorded.push_back(call); }

std::string shown(const void *handle, const std::string &name) {
    return handle != nullptr ? name : "null";
}

// Starting another walk clears the vector, so section pointers from an earlier walk dangle. All
// handles are pushed before the first address is given out, so growth of the vector cannot move
// one in use.
void buildSectionHandles() {
    sectionHandles.clear();
    for (size_t i = 0; i < script.sections.size(); ++i) {
        ConfigSection section{i, {}};
        for (const Attribute &attribute : script.sections[i].attributes) {
            section.attribs.push_back(ConfigAttrib{&attribute});
        }
        sectionHandles.push_back(section);
    }
}

std::string sectionName(const ConfigSection *section) {
    return "section " + std::to_string(section->index);
}

}  // namespace

Platform &platform() { return script; }

// Sets the count to zero without freeing anything: handles still open at this point are forgotten,
// so liveHandles() must be checked before.
void reset() {
    script = Platform();
    recorded.clear();
    sectionHandles.clear();
    live = 0;
}

const std::vector<std::string> &calls() { return recorded; }

int liveHandles() { return live; }

}  // namespace fake

using fake::record;
using fake::script;

extern "C" int os_is_file_exist(const char *path) {
    record(std::string("os_is_file_exist(") + path + ")");
    return script.existingFiles.count(path) != 0 ? 1 : 0;
}

extern "C" int os_get_process_name(char *buffer, size_t size) {
    record("os_get_process_name");
    // Bytes past the answered length are left unterminated on purpose.
    std::memset(buffer, 'Z', size);
    // Copies at most size bytes and adds no NUL. The answer below is still the full length: with
    // the default 18-character name and a size of 10, ten bytes are copied and 18 is returned.
    std::memcpy(buffer, script.processName.data(), std::min(size, script.processName.size()));
    // Any value other than kNameLength is answered as it stands, even one that does not fit the
    // bytes just copied.
    if (script.processNameAnswer != fake::kNameLength) return script.processNameAnswer;
    return static_cast<int>(script.processName.size());
}

extern "C" int os_get_module_dir_name(const char *module_name, char *buffer, size_t size) {
    record(std::string("os_get_module_dir_name(") + module_name + ")");
    // The >= keeps room for the NUL: the default directory has 13 characters, so a size of 13
    // answers -1 and 14 is enough.
    if (script.moduleDirMissing || script.moduleDir.size() >= size) return -1;
    std::memcpy(buffer, script.moduleDir.c_str(), script.moduleDir.size() + 1);
    return static_cast<int>(script.moduleDir.size());
}

extern "C" Config *new_config(void) {
    record("new_config");
    if (script.configMissing) return nullptr;
    ++fake::live;
    return new Config();
}

extern "C" void delete_config(Config *config) {
    record("delete_config(" + fake::shown(config, "config") + ")");
    // Runs before the count drops and before the memory is freed, so the hook still sees this
    // configuration as live.
    if (script.onDeleteConfig) script.onDeleteConfig();
    if (config != nullptr) --fake::live;
    delete config;
}

extern "C" int config_add_ini_file_source(Config *, const char *path) {
    record(std::string("config_add_ini_file_source(") + path + ")");
    return script.addSourceAnswer;
}

// Hands out the same static source each time, whatever path was added before. It is not counted as
// live because no call frees it.
extern "C" ConfigSource *config_get_source(Config *, const char *path) {
    record(std::string("config_get_source(") + path + ")");
    return script.sourceMissing ? nullptr : &fake::theSource;
}

extern "C" ConfigSourceEnumeration *configsource_enumerate_elements(ConfigSource *) {
    record("configsource_enumerate_elements");
    if (script.sectionsEnumerationFails) return nullptr;
    fake::buildSectionHandles();
    ++fake::live;
    return new ConfigSourceEnumeration{0};
}

extern "C" ConfigSection *configsource_get_next(ConfigSource *,
                                                ConfigSourceEnumeration *enumeration) {
    record("configsource_get_next");
    // The position stays put at the end, so asking again answers null again.
    if (enumeration->next >= fake::sectionHandles.size()) return nullptr;
    return &fake::sectionHandles[enumeration->next++];
}

extern "C" void configsource_enumerate_elements_free(ConfigSource *source,
                                                     ConfigSourceEnumeration *enumeration) {
    record("configsource_enumerate_elements_free(" + fake::shown(source, "source") + ", " +
           fake::shown(enumeration, "enumeration") + ")");
    if (enumeration != nullptr) --fake::live;
    delete enumeration;
}

extern "C" ConfigSectionEnumeration *configsection_enumerate_elements(ConfigSection *section) {
    record("configsection_enumerate_elements(" + fake::sectionName(section) + ")");
    if (script.sections[section->index].enumerationFails) return nullptr;
    ++fake::live;
    return new ConfigSectionEnumeration{0};
}

extern "C" ConfigAttrib *configsection_get_next(ConfigSection *section,
                                                ConfigSectionEnumeration *enumeration) {
    record("configsection_get_next(" + fake::sectionName(section) + ")");
    if (enumeration->next >= section->attribs.size()) return nullptr;
    return &section->attribs[enumeration->next++];
}

extern "C" void configsection_enumerate_elements_free(ConfigSection *section,
                                                      ConfigSectionEnumeration *enumeration) {
    record("configsection_enumerate_elements_free(" + fake::sectionName(section) + ", " +
           fake::shown(enumeration, "enumeration") + ")");
    if (enumeration != nullptr) --fake::live;
    delete enumeration;
}

extern "C" const char *configattrib_get_name(const ConfigAttrib *attrib) {
    record("configattrib_get_name");
    return attrib->script->name;
}

extern "C" const char *configattrib_get_attrib(const ConfigAttrib *attrib) {
    // Recording may allocate, so it has to come before the failure is armed or it would use that
    // failure up itself.
    record("configattrib_get_attrib");
    // Last, so that the failure falls on the holder's own storing.
    if (attrib->script->failStoring) alloc_failure::failNext();
    return attrib->script->value;
}
