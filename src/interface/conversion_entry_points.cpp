// convertTo, convertFrom and release: where the host's conversions enter.
#include <new>

#include "common/export.h"
#include "common/host_log.h"
#include "interface/entity_transform.h"
#include "urlencoding/url_codec.h"

namespace {

// Both directions run through here so that an exception becomes a result code instead of unwinding
// into the host. Running out of memory is caught first, as the catch-all would otherwise answer
// for it too.
int32_t guardedTransform(const Entity *input, Entity **output, dfe::Direction direction,
                         void *hostContext, ConversionReporter *reporter) {
    try {
        return dfe::transformEntity(input, output, direction, hostContext, reporter);
    } catch (const std::bad_alloc &) {
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    } catch (...) {
        return DFE_FAULT_INTERNAL_ERROR;
    }
}

}  // namespace

DFE_EXPORT int32_t convertTo(const Entity *input, Entity **output, void *hostContext,
                             ConversionReporter *reporter) {
    return guardedTransform(input, output, dfe::Direction::Decode, hostContext, reporter);
}

DFE_EXPORT int32_t convertFrom(const Entity *input, Entity **output, void *hostContext,
                               ConversionReporter *reporter) {
    // Stands outside the guard because logTrace lets nothing out: its buffer comes from malloc and
    // a throwing logger is swallowed. It runs before the input is checked, so a null input leaves
    // this line too.
    dfe::logTrace(
        "(common code) convertFrom: transformEntity address: [%p], encodeBuffer address: [%p].\n",
        reinterpret_cast<void *>(&dfe::transformEntity), reinterpret_cast<void *>(&dfe::encodeBuffer));
    return guardedTransform(input, output, dfe::Direction::Encode, hostContext, reporter);
}

// Takes null as well, and frees outputs that live apart from the Entity's block.
DFE_EXPORT void release(Entity *entity) { dfe::releaseEntity(entity); }
