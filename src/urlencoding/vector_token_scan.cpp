// The format check 32 bytes at a time, from 16-entry nibble tables split off
// the checker's flat tables, on processors with AVX2.
#include "urlencoding/vector_token_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DFE_VECTOR_SCAN 1
#endif

namespace dfe {
namespace {

// Factors a yes/no table yes[r * columns + c] into rowBits and columnBits
// with yes(r, c) == ((rowBits[r] & columnBits[c]) != 0): rows with the same
// answers share one bit. Fails when there are more than eight such rows.
bool splitRows(const uint8_t *yes, size_t rows, size_t columns, uint8_t *rowBits,
               uint8_t *columnBits) {
    std::vector<const uint8_t *> kinds;
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t *row = yes + r * columns;
        rowBits[r] = 0;
        bool any = false;
        for (size_t c = 0; c < columns; ++c) any |= row[c] != 0;
        if (!any) continue;
        size_t k = 0;
        while (k < kinds.size() && !std::equal(row, row + columns, kinds[k])) ++k;
        if (k == 8) return false;
        if (k == kinds.size()) kinds.push_back(row);
        rowBits[r] = static_cast<uint8_t>(1u << k);
    }
    for (size_t c = 0; c < columns; ++c) {
        columnBits[c] = 0;
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k][c] != 0) columnBits[c] |= static_cast<uint8_t>(1u << k);
    }
    return true;
}

// A 256-entry yes/no table split by nibbles, and how many kinds of row of 16
// it has; kind j holds the bytes whose high entry is bit j.
struct NibbleSplit {
    uint8_t high[16], low[16];
    int kinds;
};

bool splitByNibbles(const uint8_t (&yes)[256], NibbleSplit *split) {
    if (!splitRows(yes, 16, 16, split->high, split->low)) return false;
    uint8_t used = 0;
    for (uint8_t bits : split->high) used |= bits;
    split->kinds = __builtin_popcount(used);  // the kinds take the lowest bits
    return true;
}

// Adds to (high, low) the box bit `box` for the pairs of row kind j.
void addBox(const NibbleSplit &split, int j, int box, uint8_t *high, uint8_t *low) {
    for (int x = 0; x < 16; ++x) {
        if (split.high[x] >> j & 1) high[x] |= static_cast<uint8_t>(1u << box);
        if (split.low[x] >> j & 1) low[x] |= static_cast<uint8_t>(1u << box);
    }
}

// The escape table as at most eight boxes of (H high nibble, H low nibble,
// second H high, second H low): its kinds of first-digit rows, each kind's
// first digits and accepted second digits split by nibbles in turn.
bool splitEscapes(const uint8_t *validEscape, VectorTables *t) {
    uint8_t firstBits[256], secondBits[256];
    if (!splitRows(validEscape, 256, 256, firstBits, secondBits)) return false;
    int box = 0;
    for (int kind = 0; kind < 8; ++kind) {
        uint8_t firsts[256], seconds[256];
        bool any = false;
        for (int c = 0; c < 256; ++c) {
            firsts[c] = firstBits[c] >> kind & 1;
            seconds[c] = secondBits[c] >> kind & 1;
            any |= firsts[c] != 0;
        }
        if (!any) continue;
        NibbleSplit first, second;
        if (!splitByNibbles(firsts, &first) || !splitByNibbles(seconds, &second)) return false;
        for (int a = 0; a < first.kinds; ++a) {
            for (int b = 0; b < second.kinds; ++b, ++box) {
                if (box == 8) return false;
                addBox(first, a, box, t->firstHigh, t->firstLow);
                addBox(second, b, box, t->secondHigh, t->secondLow);
            }
        }
    }
    return true;
}

bool cpuHasAvx2() {
#ifdef DFE_VECTOR_SCAN
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// A check of every byte where it stands gives the token walk's answer when
// every '%' must begin a token: no valid escape holds a '%', and the digits
// of every valid escape are valid single bytes themselves.
bool escapesStandAlone(const FlatSingles &validSingle, const FlatEscapes &validEscape) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            if (!validEscape[first << 8 | second]) continue;
            if (first == '%' || second == '%' || !validSingle[first] || !validSingle[second])
                return false;
        }
    }
    return true;
}

// The split tables answer every byte and every pair as the flat ones do.
bool tablesAgree(const VectorTables &t, const FlatSingles &validSingle,
                 const FlatEscapes &validEscape) {
    for (int c = 0; c < 256; ++c) {
        bool single = (t.singleHigh[c >> 4] & t.singleLow[c & 15]) != 0;
        if (single != (validSingle[c] || c == '%')) return false;
    }
    for (int h = 0; h < 256; ++h) {
        for (int l = 0; l < 256; ++l) {
            bool escape = (t.firstHigh[h >> 4] & t.firstLow[h & 15] & t.secondHigh[l >> 4] &
                           t.secondLow[l & 15]) != 0;
            if (escape != (validEscape[h << 8 | l] != 0)) return false;
        }
    }
    return true;
}

#ifdef DFE_VECTOR_SCAN

// For every byte lane, byHigh[high nibble] & byLow[low nibble].
__attribute__((target("avx2"))) inline __m256i lookUp(const uint8_t *byHigh, const uint8_t *byLow,
                                                      __m256i bytes) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    const __m256i low = _mm256_and_si256(bytes, nibble);
    const __m256i h = _mm256_load_si256(reinterpret_cast<const __m256i *>(byHigh));
    const __m256i l = _mm256_load_si256(reinterpret_cast<const __m256i *>(byLow));
    return _mm256_and_si256(_mm256_shuffle_epi8(h, high), _mm256_shuffle_epi8(l, low));
}

// Checks the lanes of one 32-byte block whose bits are set in `lanes`; the
// block's bytes stand at offset `at` of the text. The two bytes after the
// block must be readable: they hold the digits of an escape begun at its end.
__attribute__((target("avx2,popcnt"), always_inline)) inline bool scanBlock(
    const VectorTables &t, const unsigned char *block, size_t at, uint32_t lanes, size_t n,
    ScanProgress *progress) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 1));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 2));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i escapes = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('%'));
    const __m256i singles = lookUp(t.singleHigh, t.singleLow, bytes);
    const __m256i digits = _mm256_and_si256(lookUp(t.firstHigh, t.firstLow, first),
                                            lookUp(t.secondHigh, t.secondLow, second));
    const __m256i badEscapes = _mm256_and_si256(escapes, _mm256_cmpeq_epi8(digits, zero));
    const __m256i bad = _mm256_or_si256(_mm256_cmpeq_epi8(singles, zero), badEscapes);
    if ((static_cast<uint32_t>(_mm256_movemask_epi8(bad)) & lanes) != 0) return false;

    const __m256i pluses = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+'));
    progress->hasPlus |= (static_cast<uint32_t>(_mm256_movemask_epi8(pluses)) & lanes) != 0;
    const uint32_t escapeBits = static_cast<uint32_t>(_mm256_movemask_epi8(escapes)) & lanes;
    if (progress->firstNul == n && escapeBits != 0) {
        const __m256i zeroDigit = _mm256_set1_epi8('0');
        const __m256i zeros = _mm256_and_si256(_mm256_cmpeq_epi8(first, zeroDigit),
                                               _mm256_cmpeq_epi8(second, zeroDigit));
        const uint32_t nuls = escapeBits & static_cast<uint32_t>(_mm256_movemask_epi8(zeros));
        if (nuls != 0) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(nuls));
            const uint32_t before = escapeBits & ((1u << lane) - 1);
            progress->firstNul = at + lane;
            progress->escapesBeforeNul =
                progress->escapes + static_cast<size_t>(__builtin_popcount(before));
        }
    }
    progress->escapes += static_cast<size_t>(__builtin_popcount(escapeBits));
    return true;
}

// A text too short for one block, copied next to filler bytes that fail
// every test, so that an escape cut short by the end fails as it should.
__attribute__((target("avx2,popcnt"))) bool scanShort(const VectorTables &t,
                                                      const unsigned char *p, size_t n,
                                                      ScanProgress *progress) {
    alignas(32) unsigned char padded[96];
    std::memset(padded, t.filler, sizeof padded);
    std::memcpy(padded, p, n);
    for (size_t j = 0; j < n; j += 32) {
        const uint32_t lanes = n - j >= 32 ? ~0u : (1u << (n - j)) - 1;
        if (!scanBlock(t, padded + j, j, lanes, n, progress)) return false;
    }
    return true;
}

}  // namespace

// The token walk's answer, 32 bytes at a time: every byte where it stands is
// a valid single byte or a '%' whose two digits make a valid escape.
__attribute__((target("avx2,popcnt"))) bool scanVector(const VectorTables &t,
                                                       const unsigned char *p, size_t n,
                                                       ScanProgress *progress) {
    ScanProgress local = *progress;  // in registers rather than behind the pointer
    if (n < 34) {
        if (!scanShort(t, p, n, &local)) return false;
        *progress = local;
        return true;
    }
    size_t i = 0;
    for (; n - i >= 34; i += 32)
        if (!scanBlock(t, p + i, i, ~0u, n, &local)) return false;
    // One more block ending two bytes before the end, without the lanes the
    // last one checked; those two bytes cannot begin an escape.
    if (n - i > 2) {
        const size_t at = n - 34;
        if (!scanBlock(t, p + at, at, ~0u << (i - at), n, &local)) return false;
    }
    for (size_t k = n - 2; k < n; ++k) {
        const bool single = (t.singleHigh[p[k] >> 4] & t.singleLow[p[k] & 15]) != 0;
        if (!single || p[k] == '%') return false;
        local.hasPlus |= p[k] == '+';
    }
    *progress = local;
    return true;
}

#else

}  // namespace

// Never called: the vector tables are not usable without the instructions.
bool scanVector(const VectorTables &, const unsigned char *, size_t, ScanProgress *) {
    return false;
}

#endif

void buildVectorTables(const FlatSingles &validSingle, const FlatEscapes &validEscape,
                       VectorTables *tables) {
    if (!cpuHasAvx2() || !escapesStandAlone(validSingle, validEscape)) return;
    uint8_t singleOrPercent[256];
    for (int c = 0; c < 256; ++c) singleOrPercent[c] = validSingle[c] || c == '%';
    VectorTables &t = *tables;
    uint8_t *halves[] = {t.singleHigh, t.singleLow,  t.firstHigh,
                         t.firstLow,   t.secondHigh, t.secondLow};
    if (!splitRows(singleOrPercent, 16, 16, t.singleHigh, t.singleLow) ||
        !splitEscapes(validEscape.data(), &t))
        return;
    for (uint8_t *half : halves) std::copy(half, half + 16, half + 16);
    int filler = 0;
    while (filler < 256 && (validSingle[filler] || filler == '%')) ++filler;
    if (filler == 256) return;
    t.filler = static_cast<uint8_t>(filler);
    t.usable = tablesAgree(t, validSingle, validEscape);
}

}  // namespace dfe
