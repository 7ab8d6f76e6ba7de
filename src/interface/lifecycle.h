// Internals of the lifecycle entry points, reachable by tests.
#ifndef DFE_INTERFACE_LIFECYCLE_H
#define DFE_INTERFACE_LIFECYCLE_H

#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

// The URL-encoding part of perProcessInit: builds the format checker.
int32_t internalPerProcessInit();

HostCallback storedConvertToCallback();
HostCallback storedConvertFromCallback();

}  // namespace dfe

#endif
