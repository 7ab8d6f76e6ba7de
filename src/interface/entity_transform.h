// Converts a whole Entity, field by field, through one FieldConverter.
#ifndef DFE_INTERFACE_ENTITY_TRANSFORM_H
#define DFE_INTERFACE_ENTITY_TRANSFORM_H

#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

// Builds a fresh output Entity in *outEntity and answers the OR of the nine
// field results, 8 for a null input, 4 when the context is refused, 32 (with
// *outEntity untouched) when the output Entity cannot be allocated.
int32_t transformEntity(const Entity *entity, Entity **outEntity, FieldConverter converter,
                        void *hostContext, ConversionReporter *reporter);

// Converts every name and value of a list; answers the kind, 1 when a name
// failed, 128 for an empty list, 32 when memory ran out in the list, 16 when
// the codec gave nothing for a value.
int32_t convertList(int32_t kind, const PairList inputList, PairList *outputListSlot,
                    FieldConverter converter, void *hostContext, ConversionReporter *reporter);

// Converts one Buffer and, when the reporter asks for it, reports the result.
int32_t convertField(Buffer *outputBuffer, const Buffer *inputBuffer, int32_t kind,
                     FieldConverter converter, void *hostContext, ConversionReporter *reporter);

// Hooks around the fields; this extension keeps no conversion context.
int32_t prepareConversionContext(void **hostContext);
int32_t finishConversionContext(void *hostContext);

// Frees an output Entity and everything it holds.
void releaseEntity(Entity *entity);

}  // namespace dfe

#endif
