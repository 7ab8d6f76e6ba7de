// One run of the plug-in: loaded, initialised, given the logger, the settings
// and the reporter, and ready to convert exchanges in the chosen direction.
#ifndef DFE_CONVERT_HOST_SESSION_H
#define DFE_CONVERT_HOST_SESSION_H

#include <cstdint>
#include <memory>

#include "exchange/exchange.h"
#include "plugin/host_services.h"
#include "cli/options.h"
#include "plugin/plugin.h"

namespace dfe_convert {

class HostSession {
public:
    // Loads the plug-in the options name. Throws InputError when it does not load.
    explicit HostSession(const Options &options);
    // Uses entry points already at hand (a plug-in linked in).
    HostSession(const EntryPoints &entryPoints, const Options &options);

    // Converts one exchange into `output`; answers the call result. Safe on
    // any number of threads at once.
    int32_t convert(const Exchange &exchange, ConvertedEntity &output) const;
    // The same for an Entity already laid out.
    int32_t convert(const Entity &input, ConvertedEntity &output) const;

    const EntryPoints &plugin() const { return entryPoints_; }
    const char *entryPointName() const;
    bool decoding() const { return direction_ == Direction::Decode; }

private:
    void start(const Options &options);

    std::unique_ptr<Plugin> loaded_;
    EntryPoints entryPoints_;
    mutable PolicyReporter reporter_;
    Direction direction_;
};

}  // namespace dfe_convert

#endif
