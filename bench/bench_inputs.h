// Deterministic sample inputs of the three kinds the benchmarks measure.
#ifndef DFE_BENCH_BENCH_INPUTS_H
#define DFE_BENCH_BENCH_INPUTS_H

#include <cstddef>
#include <string>
#include <string_view>

#include "urlencoding_dfe.h"

namespace bench {

enum class InputKind { PlainText, FormData, Binary };

const char *inputKindName(InputKind kind);

// A Buffer over the bytes, which stay the caller's.
Buffer bufferOf(std::string_view bytes);

// `size` bytes of the kind, the same on every run. None holds a NUL byte: a
// decode stops at the first '%00', which would leave the rest unmeasured.
std::string makeInput(InputKind kind, size_t size);

// Letters, digits and "-._~" as they are, every other byte as '%HH'. Written
// here so that the decode inputs do not come from the code being measured.
std::string percentEncode(std::string_view bytes);

// percentEncode with every "%20" written as '+', as browsers send forms.
std::string plusEncode(std::string_view bytes);

struct Sample {
    std::string plain;
    std::string encoded;  // percentEncode(plain): what a decode is given
    std::string plusEncoded;  // plusEncode(plain), made on first use
};

// The sample with plusEncoded filled.
const Sample &plusSample(InputKind kind, size_t size);

// Made once per kind and size and then kept, since the large ones are slow to
// make and many benchmarks share them.
const Sample &sample(InputKind kind, size_t size);

}  // namespace bench

#endif
