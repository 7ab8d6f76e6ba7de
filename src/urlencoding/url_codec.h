// The two field converters of URL encoding. Each writes its output into
// memory its caller gives once the output's exact length is known, so that
// the entity transform can place the outputs of an Entity in one block.
#ifndef DFE_URLENCODING_URL_CODEC_H
#define DFE_URLENCODING_URL_CODEC_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <algorithm>

#include "urlencoding/plus_expansion.h"
#include "urlencoding_dfe.h"

namespace dfe {

// Where a converter's output goes, and what the caller already knows of it.
// Plain data and inline members, not virtual ones: a short field's
// conversion is short enough that indirect calls per field would show.
// Unless the caller says otherwise, every output takes a block of its own
// from malloc.
class FieldMemory {
public:
    // Room for `bytes` bytes (the output and its NUL): a part of the bytes
    // the caller set aside, or a block of the output's own when the field's
    // reservation is larger than a part may be; null when memory runs out.
    uint8_t *room(size_t bytes) {
        apart_ = std::max(fieldReservation_, bytes) > largestPart_;
        if (apart_) return static_cast<uint8_t *>(std::malloc(bytes));
        uint8_t *part = nextPart_;
        nextPart_ += bytes;
        return part;
    }
    // The room given last now holds the output Buffer's bytes.
    void handedOut() { ownBlocksHandedOut_ += apart_ ? 1 : 0; }
    // The conversion failed after the room was given: it stays unused.
    void unused(uint8_t *bytes) {
        if (apart_) std::free(bytes);
    }
    // The exact length of the encoding of the input being converted, when
    // the caller counted it already.
    bool countedEncoding(size_t *length) const {
        if (countedEncoding_ == kUncounted) return false;
        *length = countedEncoding_;
        return true;
    }

    // Where a decode writes a piece holding '+' with "%20" in its place,
    // kept from one field to the next.
    PlusExpansion plusScratch;

protected:
    static constexpr size_t kUncounted = ~size_t{0};

    // Parts are taken in turn from `parts`; a field whose reservation is
    // above `largestPart` takes a block of its own.
    void setParts(uint8_t *parts, size_t largestPart) {
        nextPart_ = parts;
        largestPart_ = largestPart;
    }
    // Before each field: what the caller reserved for it (0 when that is
    // the output's own length), and its counted encoding.
    void startField(size_t reservation, size_t countedEncoding) {
        fieldReservation_ = reservation;
        countedEncoding_ = countedEncoding;
    }
    size_t ownBlocksHandedOut() const { return ownBlocksHandedOut_; }

private:
    uint8_t *nextPart_ = nullptr;
    size_t largestPart_ = 0;
    size_t fieldReservation_ = 0;
    size_t countedEncoding_ = kUncounted;
    size_t ownBlocksHandedOut_ = 0;
    bool apart_ = false;
};

// Every output in a block of its own from malloc, the holder's to free().
class OwnBlocks final : public FieldMemory {};

// libcurl is handed at most this many input bytes per call: its escaper
// refuses large results and both functions take an int length. A chunk is
// at least 3 bytes, so that a '%HH' fits one, and at most 64 MiB; the
// converters bring any other size into that range. Small chunks reach the
// edges where the input is cut.
constexpr size_t kDefaultCodecChunkSize = 64 * 1024;

// Decodes URL-encoded input: '+' is a blank, '%HH' the byte HH, and the
// output ends before the first NUL. Answers the kind, 128 for empty input,
// 256 for input that is not URL-encoded, 16 when the unescaper gives nothing
// (or the checker cannot be built), 32 when memory runs out. The output is
// cleared first and filled only on success.
int32_t decodeBuffer(const Buffer *input, Buffer *output, int32_t kind, FieldMemory &memory,
                     size_t chunk = kDefaultCodecChunkSize);

// Encodes every byte but letters, digits and "-._~" as '%HH'. Answers the
// kind, 128 for empty input (the output cleared), 16 when the escaper gives
// nothing or the result would not fit a Buffer, 32 when memory runs out; a
// failure leaves the output untouched.
int32_t encodeBuffer(const Buffer *input, Buffer *output, int32_t kind, FieldMemory &memory,
                     size_t chunk = kDefaultCodecChunkSize);

// The exact length of a non-empty input's encoding; false when it would not
// fit a Buffer.
bool countEncoding(const Buffer *input, size_t *length);

}  // namespace dfe

#endif
