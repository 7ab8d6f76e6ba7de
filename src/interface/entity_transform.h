// Converts a whole Entity, field by field, in one direction of the codec.
#ifndef DFE_INTERFACE_ENTITY_TRANSFORM_H
#define DFE_INTERFACE_ENTITY_TRANSFORM_H

#include <cstdint>

#include "interface/output_block.h"
#include "urlencoding_dfe.h"

namespace dfe {

enum class Direction { Decode, Encode };

// Builds a fresh output Entity in *outEntity and answers the OR of the nine
// field results, 8 for a null input (*outEntity untouched), 4 when the
// context is refused, 32 (with *outEntity null) when the output Entity
// cannot be allocated.
int32_t transformEntity(const Entity *entity, Entity **outEntity, Direction direction,
                        void *hostContext, ConversionReporter *reporter);

// What convertTo (Decode) and convertFrom (Encode) run: convertFrom first
// writes a trace line naming the transform and its converter.
int32_t convertEntity(const Entity *entity, Entity **outEntity, Direction direction,
                      void *hostContext, ConversionReporter *reporter);

// Asks the reporter about one Buffer's result and, when it says so, writes
// the failure report. Runs after every single Buffer conversion.
void reportFieldResult(const Buffer *input, int32_t kind, int32_t result,
                       ConversionReporter *reporter);

// Hooks around the fields; this extension keeps no conversion context.
int32_t prepareConversionContext(void **hostContext);
int32_t finishConversionContext(void *hostContext);

}  // namespace dfe

#endif
