// The two field converters of URL encoding.
#ifndef DFE_URLENCODING_URL_CODEC_H
#define DFE_URLENCODING_URL_CODEC_H

#include <cstddef>
#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

// Decodes URL-encoded input: '+' is a blank, '%HH' the byte HH, and the
// output ends before the first NUL. Answers the kind, 128 for empty input,
// 256 for input that is not URL-encoded, 16 when the unescaper gives nothing,
// 32 when memory runs out.
int32_t decodeBuffer(const Buffer *input, Buffer *output, int32_t kind,
                     void *hostContext, ConversionReporter *reporter);

// Encodes every byte but letters, digits and "-._~" as '%HH'. Answers the
// kind, 128 for empty input, 16 when the escaper gives nothing or the result
// would not fit a Buffer, 32 when memory runs out.
int32_t encodeBuffer(const Buffer *input, Buffer *output, int32_t kind,
                     void *hostContext, ConversionReporter *reporter);

// libcurl is handed at most this many input bytes per call: its escaper
// refuses large results and both functions take an int length. Tests make it
// small to reach the chunk edges; it never goes below 3 nor above 64 MiB.
constexpr size_t kDefaultCodecChunkSize = 64 * 1024;
void setCodecChunkSize(size_t bytes);
size_t codecChunkSize();

}  // namespace dfe

#endif
