/*
 * Sets the plug-in up once and then passes each exchange to the entry point that the direction
 * picks. Both constructors end in start, so conversion begins with the logger and settings in
 * place.
 */
#include "plugin/host_session.h"

#include "plugin/entity_input.h"

namespace dfe_convert {

// entryPoints_ copies only the function pointers out of the loaded Plugin. They are valid while
// loaded_ keeps the library open, so a ConvertedEntity, which calls release when it goes, must not
// outlive the session.
HostSession::HostSession(const Options &options)
    : loaded_(std::make_unique<Plugin>(options.pluginPath.empty()
                                           ? defaultPluginPath()
                                           : pluginFilePath(options.pluginPath))),
      entryPoints_(*loaded_),
      reporter_(options.reportPolicy),
      direction_(options.direction) {
    start(options);
}

HostSession::HostSession(const EntryPoints &entryPoints, const Options &options)
    : entryPoints_(entryPoints), reporter_(options.reportPolicy), direction_(options.direction) {
    start(options);
}

void HostSession::start(const Options &options) {
    entryPoints_.perProcessInit();
    // Set before the logger is handed over, so that the lines it receives from then on meet the
    // right limit.
    setLogLevel(options.verbose ? 4 : 2);
    entryPoints_.setLoggerCallback(logToStderr);
    if (!options.configurationDir.empty())
        entryPoints_.setConfigurationDir(options.configurationDir.c_str());
    if (!options.settingsFile.empty())
        entryPoints_.setExtensionSettings(options.settingsFile.c_str());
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
