// What the fuzz targets share: a check that stops the run with a message,
// the chunk size a run picks, and Buffers as byte strings.
#ifndef DFE_FUZZ_FUZZ_SUPPORT_H
#define DFE_FUZZ_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/entity_builder.h"
#include "urlencoding/url_codec.h"
#include "urlencoding_dfe.h"

// A failed expectation is a finding like a crash: libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                  \
    do {                                                                       \
        if (!(condition)) {                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,        \
                         __LINE__, #condition);                                \
            std::abort();                                                      \
        }                                                                      \
    } while (0)

namespace fuzz_support {

// Mostly tiny chunks, so that inputs of a few bytes already meet the chunk
// edges; now and then the default, as a host sees it.
inline size_t chooseChunkSize(unsigned char selector) {
    return selector < 224 ? 3 + selector % 16 : dfe::kDefaultCodecChunkSize;
}

using testing_support::bufferOf;
using testing_support::textOf;

inline bool isEmpty(const Buffer &b) { return b.data == nullptr && b.length == 0; }

// An output the host may use as a C string of exactly `length` bytes.
inline bool isTerminatedOutput(const Buffer &b) {
    if (b.data == nullptr) return false;
    return b.data[b.length] == 0 &&
           std::string_view(reinterpret_cast<const char *>(b.data), b.length).find('\0') ==
               std::string_view::npos;
}

}  // namespace fuzz_support

#endif
