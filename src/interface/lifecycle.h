// The per-process and per-use steps behind the lifecycle entry points.
#ifndef DFE_INTERFACE_LIFECYCLE_H
#define DFE_INTERFACE_LIFECYCLE_H

#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

// The URL-encoding part of perProcessInit: builds the format checker, or
// leaves it to the first decode that needs it. Answers 0.
int32_t internalPerProcessInit();

// The per-use start: one trace line. Answers 0.
int32_t startUse();

// The host's callbacks are kept and never called.
void storeConvertToCallback(HostCallback callback);
void storeConvertFromCallback(HostCallback callback);

}  // namespace dfe

#endif
