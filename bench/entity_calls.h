// One conversion of a single body through the public entry points, with the
// result released: what a host pays per call.
#ifndef DFE_BENCH_ENTITY_CALLS_H
#define DFE_BENCH_ENTITY_CALLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench_inputs.h"
#include "urlencoding_dfe.h"

namespace bench {

using EntryPoint = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);

// Runs the entry point on an Entity whose request body is `body`, copies the
// converted body into `converted` when given, and releases the result.
// Answers the call result.
int32_t convertBody(EntryPoint entry, std::string_view body, std::string *converted = nullptr);

// convertTo / convertFrom on a body; answer the converted length, or abort
// when the body did not convert.
size_t decodeThroughEntity(std::string_view text);
size_t encodeThroughEntity(std::string_view bytes);

}  // namespace bench

#endif
