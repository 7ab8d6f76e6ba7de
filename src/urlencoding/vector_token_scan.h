// The format check 32 bytes at a time, where the processor has AVX2.
#ifndef DFE_URLENCODING_VECTOR_TOKEN_SCAN_H
#define DFE_URLENCODING_VECTOR_TOKEN_SCAN_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace dfe {

// The checker's flat answers: is this byte a valid single token (never '%'),
// is '%' followed by these two bytes (first << 8 | second) a valid escape.
using FlatSingles = std::array<uint8_t, 256>;
using FlatEscapes = std::array<uint8_t, 256 * 256>;

// Counts carried from one part of a scan to the next.
struct ScanProgress {
    size_t escapes;           // '%HH' tokens so far
    size_t firstNul;          // offset of the first '%00', or the text's length
    size_t escapesBeforeNul;  // '%HH' tokens before it
    bool hasPlus;
};

// The flat tables again, for the vector scan: each yes/no question becomes
// 16-entry tables indexed by a nibble, whose entries for a byte (or for the
// two digits of an escape) AND to non-zero exactly when the answer is yes.
// Each table is held twice, once per 128-bit lane of a byte shuffle.
struct VectorTables {
    bool usable = false;
    uint8_t filler = 0;                    // a byte that passes no test, to pad a short rest
    alignas(32) uint8_t singleHigh[32]{};  // valid single byte or '%'
    alignas(32) uint8_t singleLow[32]{};
    alignas(32) uint8_t firstHigh[32]{};   // valid '%HH': the first digit's nibbles,
    alignas(32) uint8_t firstLow[32]{};    // then the second digit's
    alignas(32) uint8_t secondHigh[32]{};
    alignas(32) uint8_t secondLow[32]{};
};

// Splits the flat tables. Leaves tables->usable false when the processor
// lacks AVX2 or the split could not give exactly the flat tables' answers,
// so that the caller walks the tokens one by one instead.
void buildVectorTables(const FlatSingles &validSingle, const FlatEscapes &validEscape,
                       VectorTables *tables);

// The token walk's answer for p[0, n), with its counts added to *progress.
bool scanVector(const VectorTables &tables, const unsigned char *p, size_t n,
                ScanProgress *progress);

}  // namespace dfe

#endif
