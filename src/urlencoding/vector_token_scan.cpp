// The format check 32 bytes at a time, from 16-entry nibble tables derived
// from the URL rule, on processors with AVX2.
#include "urlencoding/vector_token_scan.h"

#include <cstdint>
#include <cstring>

#include "urlencoding/url_rule.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DFE_VECTOR_SCAN 1
#endif

namespace dfe {
namespace {

// Each block is classified with nibble lookups (the PSHUFB technique of
// vectorized byte classification): a 16-entry table indexed by a byte's high
// nibble, one indexed by its low nibble, and the byte is in the class when
// the two entries AND to non-zero. Every bit of the entries is one box of
// bytes: a set of high nibbles times a set of low nibbles. Each table is
// held twice, once per 128-bit lane of the shuffle.
struct NibbleTables {
    alignas(32) uint8_t singleHigh[32];  // valid single byte or '%'
    alignas(32) uint8_t singleLow[32];
    alignas(32) uint8_t firstHigh[32];   // valid '%HH': the first digit's nibbles,
    alignas(32) uint8_t firstLow[32];    // then the second digit's
    alignas(32) uint8_t secondHigh[32];
    alignas(32) uint8_t secondLow[32];
};

constexpr uint8_t lookUpOne(const uint8_t *byHigh, const uint8_t *byLow, int c) {
    return static_cast<uint8_t>(byHigh[c >> 4] & byLow[c & 15]);
}

constexpr bool isSingleOrPercent(int c) {
    return url_rule::isSingleToken(static_cast<uint8_t>(c)) || c == '%';
}

// A hexadecimal digit is a decimal one (high nibble 3, low nibble its value)
// or a letter (high nibble 4 or 6, low nibble its value less 9).
constexpr int kDigitKinds = 2;
constexpr int digitValues(int kind, int low) { return kind == 0 ? low : low + 9; }
constexpr bool isDigitOfKind(int kind, int low) {
    return kind == 0 ? low <= 9 : low >= 1 && low <= 6;
}
constexpr void markRows(int kind, uint8_t bit, uint8_t *byHigh) {
    if (kind == 0) {
        byHigh[3] |= bit;
    } else {
        byHigh[4] |= bit;
        byHigh[6] |= bit;
    }
}

// The second digits' values the rule accepts after a first digit's value.
constexpr unsigned acceptedAfter(int first) {
    unsigned values = 0;
    for (int second = 0; second < 16; ++second)
        if (url_rule::kByteClass[first << 4 | second] != url_rule::kLetterOrDigit)
            values |= 1u << second;
    return values;
}

// Singles: all are ASCII, so bit h stands for high nibble h. Escapes: one
// box per kind of first digit, set of first values accepting the same second
// values, and kind of second digit; a pair of digits is then in a box
// exactly when the rule accepts it.
constexpr NibbleTables deriveTables() {
    NibbleTables t{};
    for (int high = 0; high < 8; ++high) {
        t.singleHigh[high] = static_cast<uint8_t>(1u << high);
        for (int low = 0; low < 16; ++low)
            if (isSingleOrPercent(high << 4 | low)) t.singleLow[low] |= static_cast<uint8_t>(1u << high);
    }
    unsigned groups[16] = {};
    int groupCount = 0;
    for (int value = 0; value < 16; ++value) {
        int g = 0;
        while (g < groupCount && groups[g] != acceptedAfter(value)) ++g;
        if (g == groupCount) groups[groupCount++] = acceptedAfter(value);
    }
    int box = 0;
    for (int firstKind = 0; firstKind < kDigitKinds; ++firstKind) {
        for (int g = 0; g < groupCount; ++g) {
            for (int secondKind = 0; secondKind < kDigitKinds; ++secondKind) {
                unsigned firstLows = 0, secondLows = 0;
                for (int low = 0; low < 16; ++low) {
                    if (isDigitOfKind(firstKind, low) &&
                        acceptedAfter(digitValues(firstKind, low)) == groups[g])
                        firstLows |= 1u << low;
                    if (isDigitOfKind(secondKind, low) &&
                        (groups[g] >> digitValues(secondKind, low) & 1))
                        secondLows |= 1u << low;
                }
                if (firstLows == 0 || secondLows == 0) continue;
                if (box == 8) throw "more boxes than a byte has bits";
                const auto bit = static_cast<uint8_t>(1u << box++);
                markRows(firstKind, bit, t.firstHigh);
                markRows(secondKind, bit, t.secondHigh);
                for (int low = 0; low < 16; ++low) {
                    if (firstLows >> low & 1) t.firstLow[low] |= bit;
                    if (secondLows >> low & 1) t.secondLow[low] |= bit;
                }
            }
        }
    }
    for (uint8_t *half : {t.singleHigh, t.singleLow, t.firstHigh, t.firstLow, t.secondHigh,
                          t.secondLow})
        for (int i = 0; i < 16; ++i) half[i + 16] = half[i];
    return t;
}

constexpr NibbleTables kTables = deriveTables();

// The tables answer every byte as the rule does, and every pair of digits:
// a byte that is no digit is in no box, so no pair holding it is accepted.
constexpr bool tablesFollowTheRule() {
    for (int c = 0; c < 256; ++c) {
        if ((lookUpOne(kTables.singleHigh, kTables.singleLow, c) != 0) != isSingleOrPercent(c))
            return false;
        const bool digit = url_rule::hexValue(static_cast<uint8_t>(c)) >= 0;
        if (!digit && (lookUpOne(kTables.firstHigh, kTables.firstLow, c) != 0 ||
                       lookUpOne(kTables.secondHigh, kTables.secondLow, c) != 0))
            return false;
    }
    constexpr char kDigits[] = "0123456789ABCDEFabcdef";
    for (char first : kDigits) {
        for (char second : kDigits) {
            if (first == 0 || second == 0) continue;
            const bool inABox = (lookUpOne(kTables.firstHigh, kTables.firstLow, first) &
                                 lookUpOne(kTables.secondHigh, kTables.secondLow, second)) != 0;
            if (inABox != url_rule::isValidEscape(static_cast<uint8_t>(first),
                                                  static_cast<uint8_t>(second)))
                return false;
        }
    }
    return true;
}
static_assert(tablesFollowTheRule());

// A check of every byte where it stands gives the token walk's answer when
// every '%' must begin a token: the digits of a valid escape are valid
// single bytes themselves, and never '%'.
constexpr bool escapeDigitsStandAlone() {
    for (int c = 0; c < 256; ++c)
        if (url_rule::hexValue(static_cast<uint8_t>(c)) >= 0 &&
            (c == '%' || !url_rule::isSingleToken(static_cast<uint8_t>(c))))
            return false;
    return true;
}
static_assert(escapeDigitsStandAlone());

// Pads a short rest: it passes no test.
constexpr unsigned char kFiller = 0;
static_assert(!isSingleOrPercent(kFiller) && url_rule::hexValue(kFiller) < 0);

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
    const NibbleTables &t, const unsigned char *block, size_t at, uint32_t lanes, size_t n,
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
__attribute__((target("avx2,popcnt"))) bool scanShort(const NibbleTables &t,
                                                      const unsigned char *p, size_t n,
                                                      ScanProgress *progress) {
    alignas(32) unsigned char padded[96];
    std::memset(padded, kFiller, sizeof padded);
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
__attribute__((target("avx2,popcnt"))) bool scanVector(const unsigned char *p, size_t n,
                                                       ScanProgress *progress) {
    const NibbleTables &t = kTables;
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

// Never called: vectorScanAvailable() says no without the instructions.
bool scanVector(const unsigned char *, size_t, ScanProgress *) { return false; }

#endif

bool vectorScanAvailable() {
#ifdef DFE_VECTOR_SCAN
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace dfe
