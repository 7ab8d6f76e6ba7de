#include "plugin/host_session.h"

#include "plugin/entity_input.h"

namespace dfe_convert {

HostSession::HostSession(const HostSettings &settings)
    : loaded_(settings.pluginPath.empty()
                  ? std::make_unique<Plugin>(defaultPluginPath())
                  : std::make_unique<Plugin>(pluginFilePath(settings.pluginPath),
                                             pluginLoadTried(settings.pluginPath))),
      entryPoints_(*loaded_),
      reporter_(settings.reportPolicy),
      direction_(settings.direction) {
    start(settings);
}

HostSession::HostSession(const EntryPoints &entryPoints, const HostSettings &settings)
    : entryPoints_(entryPoints), reporter_(settings.reportPolicy), direction_(settings.direction) {
    start(settings);
}

void HostSession::start(const HostSettings &settings) {
    entryPoints_.perProcessInit();
    setLogLevel(settings.verbose ? 4 : 2);
    entryPoints_.setLoggerCallback(logToStderr);
    if (!settings.configurationDir.empty())
        entryPoints_.setConfigurationDir(settings.configurationDir.c_str());
    if (!settings.settingsFile.empty())
        entryPoints_.setExtensionSettings(settings.settingsFile.c_str());
}

int32_t HostSession::convert(const Exchange &exchange, ConvertedEntity &output) const {
    // Stays in a local so that the laid-out Entity lasts until the call returns.
    const EntityInput input(exchange);
    return convert(*input.get(), output);
}

int32_t HostSession::convert(const Entity &input, ConvertedEntity &output) const {
    const auto entryPoint =
        direction_ == Direction::Decode ? entryPoints_.convertTo : entryPoints_.convertFrom;
    return entryPoint(&input, output.slot(), nullptr, &reporter_);
}

const char *HostSession::entryPointName() const {
    return direction_ == Direction::Decode ? "convertTo" : "convertFrom";
}

}  // namespace dfe_convert
