// Short fields, most header names and values, tested, counted and copied by
// a few loads that overlap instead of a loop per byte: -O2 does not unroll
// such loops, and a call to memcpy costs more than a field this short.
// Nothing reads outside the bytes given.
#ifndef DFE_URLENCODING_SHORT_BYTES_H
#define DFE_URLENCODING_SHORT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "urlencoding/url_rule.h"

namespace dfe::short_bytes {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Bit k set when lane k stays as it is.
inline unsigned staysMask(Bytes16 v) {
    const Bytes16 stays = (Bytes16)url_rule::staysAsIs(v);
#ifdef __SSE2__
    return static_cast<unsigned>(_mm_movemask_epi8((__m128i)stays));
#else
    unsigned mask = 0;
    for (int lane = 0; lane < 16; ++lane) mask |= (stays[lane] != 0 ? 1u : 0u) << lane;
    return mask;
#endif
}

// p[0, 8) and p[n - 8, n) as one vector, for 8 <= n <= 16.
inline Bytes16 overlapping(const uint8_t *p, size_t n) {
    uint64_t halves[2];
    std::memcpy(&halves[0], p, 8);
    std::memcpy(&halves[1], p + n - 8, 8);
    Bytes16 v;
    std::memcpy(&v, halves, 16);
    return v;
}

// Every byte of p[0, n), 1 <= n <= 16, stays as it is.
inline bool allStay(const uint8_t *p, size_t n) {
    uint64_t half;
    if (n >= 8) return staysMask(overlapping(p, n)) == 0xFFFF;
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        half = first | uint64_t{last} << 32;
    } else {
        // The first, middle and last bytes are every byte of 1 to 3.
        half = p[0] * 0x0101010101ull | uint64_t{p[n / 2]} << 40 | uint64_t{p[n - 1]} << 48 |
               uint64_t{p[n - 1]} << 56;
    }
    const uint64_t halves[2] = {half, half};
    Bytes16 v;
    std::memcpy(&v, halves, 16);
    return staysMask(v) == 0xFFFF;
}

// The set bits of a 16-bit mask. Without -mpopcnt, which the x86-64
// baseline lacks, __builtin_popcount is a call into libgcc through the PLT.
inline unsigned bitsIn16(unsigned x) {
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

// The bytes of p[0, n), 8 <= n < 16, that do not stay; the lanes the two
// loads share are counted once.
inline size_t escapedIn(const uint8_t *p, size_t n) {
    const unsigned counted = (0xFF00u << (16 - n) & 0xFF00u) | 0xFFu;
    return bitsIn16(~staysMask(overlapping(p, n)) & counted);
}

// Copies from[0, n), n <= 16.
inline void copy(uint8_t *to, const void *from, size_t n) {
    const auto *f = static_cast<const uint8_t *>(from);
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, f, 8);
        std::memcpy(&b, f + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, f, 4);
        std::memcpy(&b, f + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = f[i];
    }
}

}  // namespace dfe::short_bytes

#endif
