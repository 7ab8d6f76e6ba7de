#include "interface/lifecycle.h"

#include <atomic>

#include "common/fault_guard.h"
#include "common/host_log.h"
#include "urlencoding/url_encoding_format_checker.h"

namespace dfe {
namespace {

std::atomic<HostCallback> convertToCallback{nullptr};
std::atomic<HostCallback> convertFromCallback{nullptr};

}  // namespace

int32_t internalPerProcessInit() {
    logTrace("(Urlencoding) internalPerProcessInit: start.\n");
    // A checker that could not be built is tried again by the first decode
    // that needs it.
    ignoringExceptions([] { UrlEncodingFormatChecker::getInstance(); });
    logTrace("(Urlencoding) internalPerProcessInit: after UrlEncodingFormatChecker::getInstance.\n");
    return 0;
}

int32_t startUse() {
    logTrace("(common code) init: start\n");
    return 0;
}

void storeConvertToCallback(HostCallback callback) { convertToCallback.store(callback); }

void storeConvertFromCallback(HostCallback callback) { convertFromCallback.store(callback); }

}  // namespace dfe
