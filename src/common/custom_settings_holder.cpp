/*
 * Loads an INI file into one process-wide map of names to values. Both ways in, initialize and
 * initializeNotFound, first mark the load as unfinished through start and then run load, which
 * opens the file and passes its sections and their attributes down to storeAttrib. Each early
 * return on the way leaves the state at kStateLoading; it becomes kStateLoaded only after the last
 * section has been walked. The map is not cleared between loads.
 */
#include "common/custom_settings_holder.h"

#include <utility>

#include "common/config_handles.h"
#include "common/host_log.h"
#include "os_services.h"

namespace dfe {
namespace {

constexpr char kGetInstanceStart[] = "CustomSettingsHolder::getInstance: start\n";
constexpr char kGetInstanceEnd[] = "CustomSettingsHolder::getInstance: end\n";
constexpr char kInitializeStart[] = "CustomSettingsHolder::initialize: start\n";
constexpr char kSettingsFilePath[] = "CustomSettingsHolder::initialize: settingsFilePath: [%s]\n";
constexpr char kCreatedConfig[] = "CustomSettingsHolder::initialize: created config\n";
constexpr char kSourceAdded[] =
    "CustomSettingsHolder::initialize: config_add_ini_file_source passed\n";
constexpr char kSourceFound[] = "CustomSettingsHolder::initialize: config_get_source passed\n";
constexpr char kInitializeEnd[] = "CustomSettingsHolder::initialize: end\n";
constexpr char kSettingsFileNotFound[] = "Specified custom settings file was not found (%s)";

constexpr char kFallbackSettingsDir[] = "/../DfeConfig/extensions/Settings/";
constexpr size_t kProcessNameBufferSize = 1024;
constexpr size_t kModuleDirBufferSize = 4096;

// The settings directory beside the host program, or "" when there is none.
ByteString fallbackSettingsDir() {
    char processName[kProcessNameBufferSize];
    int length = os_get_process_name(processName, sizeof processName);
    // The length may be at most 1023, so that the NUL written below still lands inside the
    // 1024-byte buffer.
    if (length < 1 || length > static_cast<int>(sizeof processName) - 1) return {};
    processName[length] = '\0';
    char moduleDir[kModuleDirBufferSize];
    int dirLength = os_get_module_dir_name(processName, moduleDir, sizeof moduleDir);
    if (dirLength < 1 || dirLength > static_cast<int>(sizeof moduleDir) - 1) return {};
    // With moduleDir "/opt/app/bin" this gives "/opt/app/bin/../DfeConfig/extensions/Settings/".
    // The length is passed along, so moduleDir needs no terminator here.
    return ByteString(moduleDir, static_cast<size_t>(dirLength)) + kFallbackSettingsDir;
}

}  // namespace

CustomSettingsHolder &CustomSettingsHolder::getInstance() {
    logTrace(kGetInstanceStart);
    static CustomSettingsHolder instance;
    logTrace(kGetInstanceEnd);
    return instance;
}

ByteString CustomSettingsHolder::resolveSettingsFilePath(const char *path) {
    if (path == nullptr) return {};
    if (os_is_file_exist(path) == 1) return path;
    ByteString dir = fallbackSettingsDir();
    if (dir.empty()) return {};
    // The whole given path goes beneath it, not only the file name.
    ByteString candidate = dir + path;
    return os_is_file_exist(candidate.c_str()) != 0 ? candidate : ByteString();
}

void CustomSettingsHolder::initialize(const char *path) {
    start();
    load(path, resolveSettingsFilePath(path));
}

void CustomSettingsHolder::initializeNotFound(const char *path) {
    start();
    load(path, ByteString());
}

void CustomSettingsHolder::start() {
    logTrace(kInitializeStart);
    // Set before anything can fail, so a failed load after a good one also reads as unfinished.
    state_ = kStateLoading;
}

void CustomSettingsHolder::load(const char *path, const ByteString &settingsFilePath) {
    logTrace(kSettingsFilePath, settingsFilePath.c_str());
    // An empty path is the signal for "no file", from the lookup as well as from
    // initializeNotFound; path itself serves only the error line.
    if (settingsFilePath.empty()) {
        logError(kSettingsFileNotFound, textOrNull(path));
        return;
    }
    // The handle deletes the configuration on every return below.
    ConfigHandle configuration(new_config());
    if (!configuration) return;
    logTrace(kCreatedConfig);
    if (config_add_ini_file_source(configuration.get(), settingsFilePath.c_str()) != 0) return;
    logTrace(kSourceAdded);
    // The source is looked up by the same path text under which it was added.
    ConfigSource *source = config_get_source(configuration.get(), settingsFilePath.c_str());
    if (source == nullptr) return;
    logTrace(kSourceFound);
    loadSections(source);
}

void CustomSettingsHolder::loadSections(ConfigSource *source) {
    SourceSections sections(source);
    if (!sections.started()) return;
    while (ConfigSection *section = sections.next()) storeSection(section);
    // Before the enumeration is ended and the configuration deleted.
    logTrace(kInitializeEnd);
    // A source that yields no sections still counts as loaded, provided its enumeration started.
    state_ = kStateLoaded;
}

void CustomSettingsHolder::storeSection(ConfigSection *section) {
    SectionAttribs attribs(section);
    // A refused section is skipped and the load goes on with the next one.
    if (!attribs.started()) return;
    while (ConfigAttrib *attrib = attribs.next()) storeAttrib(attrib);
}

void CustomSettingsHolder::storeAttrib(const ConfigAttrib *attrib) {
    const char *name = configattrib_get_name(attrib);
    const char *value = configattrib_get_attrib(attrib);
    if (name == nullptr || value == nullptr) return;
    // Both texts are copied first, so running out of memory leaves the map
    // as it was: no pair is ever half stored.
    ByteString key(name);
    ByteString text(value);
    // The section's name is not part of the key: x=1 in one section and x=2 in a section
    // enumerated later leave x=2.
    settings_.insert_or_assign(std::move(key), std::move(text));
}

}  // namespace dfe
