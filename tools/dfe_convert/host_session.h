// One run of the plug-in: loaded, initialised, given the logger, the settings
// and the reporter, and ready to convert exchanges in the chosen direction.
#ifndef DFE_CONVERT_HOST_SESSION_H
#define DFE_CONVERT_HOST_SESSION_H

#include <cstdint>

#include "exchange.h"
#include "host_services.h"
#include "options.h"
#include "plugin.h"

namespace dfe_convert {

class HostSession {
public:
    // Throws InputError when the plug-in does not load.
    explicit HostSession(const Options &options);

    // Converts one exchange into `output`; answers the call result.
    int32_t convert(const Exchange &exchange, ConvertedEntity &output);

    const Plugin &plugin() const { return plugin_; }
    const char *entryPointName() const;

private:
    Plugin plugin_;
    PolicyReporter reporter_;
    Direction direction_;
};

}  // namespace dfe_convert

#endif
