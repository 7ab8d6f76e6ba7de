/*
 * Loads and sets up the plug-in in the constructor, then sends each exchange to the entry point of
 * the one direction chosen for the session.
 */
#include "host_session.h"

#include "entity_input.h"

namespace dfe_convert {

HostSession::HostSession(const Options &options)
    : plugin_(options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath),
      reporter_(options.reportPolicy),
      direction_(options.direction) {
    plugin_.perProcessInit();
    // Registered before the directory and the settings are passed, so that messages logged during
    // those calls can reach stderr.
    plugin_.setLoggerCallback(logToStderr);
    if (!options.configurationDir.empty())
        plugin_.setConfigurationDir(options.configurationDir.c_str());
    if (!options.settingsFile.empty()) plugin_.setExtensionSettings(options.settingsFile.c_str());
}

int32_t HostSession::convert(const Exchange &exchange, ConvertedEntity &output) {
    // Named, so that it lives until the plug-in call has returned.
    const EntityInput input(exchange);
    const auto entryPoint =
        direction_ == Direction::Decode ? plugin_.convertTo : plugin_.convertFrom;
    return entryPoint(input.get(), output.slot(), nullptr, &reporter_);
}

const char *HostSession::entryPointName() const {
    // Must make the same choice as convert().
    return direction_ == Direction::Decode ? "convertTo" : "convertFrom";
}

}  // namespace dfe_convert
