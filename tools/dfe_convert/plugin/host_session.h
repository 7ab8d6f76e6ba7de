// One run of the plug-in: loaded, initialised, given the logger, the settings
// and the reporter, and ready to convert exchanges in the chosen direction.
#ifndef DFE_CONVERT_HOST_SESSION_H
#define DFE_CONVERT_HOST_SESSION_H

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/exchange.h"
#include "plugin/host_services.h"
#include "plugin/plugin.h"

namespace dfe_convert {

enum class Direction { Decode, Encode };

// What a session is set up with.
struct HostSettings {
    std::string pluginPath;  // empty: the plug-in beside the program
    Direction direction = Direction::Decode;
    ReportPolicy reportPolicy = ReportPolicy::None;
    bool verbose = false;  // the plug-in's trace lines too
    std::string configurationDir;  // for setConfigurationDir, when not empty
    std::string settingsFile;      // for setExtensionSettings, when not empty
};

class HostSession {
public:
    // Loads the plug-in the settings name. Throws InputError when it does not load.
    explicit HostSession(const HostSettings &settings);
    // Uses entry points already at hand (a plug-in linked in).
    HostSession(const EntryPoints &entryPoints, const HostSettings &settings);

    // Converts one exchange into `output`; answers the call result. Safe on
    // any number of threads at once.
    int32_t convert(const Exchange &exchange, ConvertedEntity &output) const;
    // The same for an Entity already laid out.
    int32_t convert(const Entity &input, ConvertedEntity &output) const;

    const EntryPoints &plugin() const { return entryPoints_; }
    const char *entryPointName() const;
    bool decoding() const { return direction_ == Direction::Decode; }

private:
    void start(const HostSettings &settings);

    std::unique_ptr<Plugin> loaded_;
    EntryPoints entryPoints_;
    mutable PolicyReporter reporter_;
    Direction direction_;
};

}  // namespace dfe_convert

#endif
