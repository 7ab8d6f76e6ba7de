// The leanest conversion of an Entity the plug-in's design allows, written
// here from the design's steps alone, so that the plug-in's time has a floor
// to be measured against. Per field of a decode: the format check, '+'
// written as "%20" when there is one, libcurl's unescape, the copy with its
// NUL into the one output block; per field of an encode: the length count,
// libcurl's escape, "-._~" brought back when the escaper escaped them, the
// copy. Per exchange: one block holding a fresh output Entity, its lists and
// the converted bytes, freed at once.
#ifndef DFE_BENCH_LEAN_FLOOR_H
#define DFE_BENCH_LEAN_FLOOR_H

#include <cstdint>

#include "urlencoding_dfe.h"

namespace bench::floor {

// As convertTo / convertFrom with no reporter: the OR of the field results,
// the output Entity in *out. A field that fails is left empty.
int32_t decode(const Entity *in, Entity **out);
int32_t encode(const Entity *in, Entity **out);

// Frees what decode or encode made.
void release(Entity *entity);

}  // namespace bench::floor

#endif
