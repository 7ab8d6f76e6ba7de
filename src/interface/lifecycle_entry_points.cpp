// The per-process and per-use entry points, most of which have little to do.
#include <atomic>

#include "common/export.h"
#include "common/host_log.h"
#include "interface/lifecycle.h"
#include "urlencoding/url_encoding_format_checker.h"

namespace dfe {
namespace {

// Stored for the host and never called.
std::atomic<HostCallback> convertToCallback{nullptr};
std::atomic<HostCallback> convertFromCallback{nullptr};

}  // namespace

int32_t internalPerProcessInit() {
    logTrace("(Urlencoding) internalPerProcessInit: start.\n");
    try {
        UrlEncodingFormatChecker::getInstance();
    } catch (...) {
        // Not built; the first decode that needs the checker tries again.
    }
    logTrace("(Urlencoding) internalPerProcessInit: after UrlEncodingFormatChecker::getInstance.\n");
    return 0;
}

HostCallback storedConvertToCallback() { return convertToCallback.load(); }
HostCallback storedConvertFromCallback() { return convertFromCallback.load(); }

}  // namespace dfe

DFE_EXPORT int32_t perProcessInit(void) { return dfe::internalPerProcessInit(); }

DFE_EXPORT void perProcessTerm(void) {}

DFE_EXPORT int32_t init(void *) {
    dfe::logTrace("(common code) init: start\n");
    return 0;
}

DFE_EXPORT void *resetContext(void *hostContext) { return hostContext; }

DFE_EXPORT int32_t releaseContext(void *) { return 0; }

DFE_EXPORT void setConvertToCallback(HostCallback callback) {
    dfe::convertToCallback.store(callback);
}

DFE_EXPORT void setConvertFromCallback(HostCallback callback) {
    dfe::convertFromCallback.store(callback);
}
