// The thirteen entry points, the only symbols the plug-in exports: each
// hands its call to the part that does the work, and nothing thrown inside
// crosses back to the host.
#include "common/export.h"
#include "common/extension_settings.h"
#include "common/fault_guard.h"
#include "common/host_log.h"
#include "interface/entity_transform.h"
#include "interface/lifecycle.h"

DFE_EXPORT int32_t convertTo(const Entity *input, Entity **output, void *hostContext,
                             ConversionReporter *reporter) {
    return dfe::callResultOf([&] {
        return dfe::convertEntity(input, output, dfe::Direction::Decode, hostContext, reporter);
    });
}

DFE_EXPORT int32_t convertFrom(const Entity *input, Entity **output, void *hostContext,
                               ConversionReporter *reporter) {
    return dfe::callResultOf([&] {
        return dfe::convertEntity(input, output, dfe::Direction::Encode, hostContext, reporter);
    });
}

DFE_EXPORT void release(Entity *entity) { dfe::releaseEntity(entity); }

DFE_EXPORT int32_t perProcessInit(void) { return dfe::internalPerProcessInit(); }

DFE_EXPORT void perProcessTerm(void) {}

DFE_EXPORT int32_t init(void *) { return dfe::startUse(); }

DFE_EXPORT void *resetContext(void *hostContext) { return hostContext; }

DFE_EXPORT int32_t releaseContext(void *) { return 0; }

DFE_EXPORT void setConvertToCallback(HostCallback callback) {
    dfe::storeConvertToCallback(callback);
}

DFE_EXPORT void setConvertFromCallback(HostCallback callback) {
    dfe::storeConvertFromCallback(callback);
}

DFE_EXPORT void setLoggerCallback(LoggerCallback logger) { dfe::setLogger(logger); }

DFE_EXPORT void setConfigurationDir(const char *directory) {
    dfe::ignoringExceptions([&] { dfe::storeConfigurationDir(directory); });
}

// Running out of memory in the holder's load ends the call quietly, after
// the holder has ended what it started.
DFE_EXPORT void setExtensionSettings(const char *fileName) {
    dfe::ignoringExceptions([&] { dfe::internalSetExtensionSettings(fileName); });
}
