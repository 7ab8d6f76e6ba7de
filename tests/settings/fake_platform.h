// A scripted stand-in for the platform's configuration and OS-services
// libraries, for the paths a real file cannot reach. Every call is recorded.
#ifndef DFE_TESTS_SETTINGS_FAKE_PLATFORM_H
#define DFE_TESTS_SETTINGS_FAKE_PLATFORM_H

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Attribute {
    const char *name;
    const char *value;
    bool failStoring = false;  // the allocation right after the value is read fails
};

struct Section {
    std::vector<Attribute> attributes;
    bool enumerationFails = false;
};

constexpr int kNameLength = -1000;  // answer the process name's own length

struct Platform {
    std::set<std::string> existingFiles;
    std::string processName = "/opt/host/bin/host";
    int processNameAnswer = kNameLength;
    std::string moduleDir = "/opt/host/bin";
    bool moduleDirMissing = false;
    bool configMissing = false;
    int addSourceAnswer = 0;
    bool sourceMissing = false;
    bool sectionsEnumerationFails = false;
    std::vector<Section> sections;
    std::function<void()> onDeleteConfig;
};

// The script every stand-in reads; reset() before each test.
Platform &platform();
void reset();

// The calls in order, such as "os_is_file_exist(/a/b)" or
// "configsection_enumerate_elements_free(section 1, null)".
const std::vector<std::string> &calls();
// Configurations and enumerations handed out and not yet ended.
int liveHandles();

}  // namespace fake

#endif
