#include "lean_floor.h"

#include <curl/curl.h>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench::floor {
namespace {

// The escape rule, from its definition: letters, digits and "-._~" stand
// for themselves, '+' for a blank, '%HH' for any byte but a letter or digit.
constexpr bool isLetterOrDigit(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
constexpr bool staysByte(int c) {
    return isLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
constexpr int hexDigit(int c) {
    return c >= '0' && c <= '9' ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

struct Tables {
    bool stays[256];
    int8_t hex[256];
    bool letterOrDigit[256];
};
constexpr Tables makeTables() {
    Tables t{};
    for (int c = 0; c < 256; ++c) {
        t.stays[c] = staysByte(c);
        t.hex[c] = static_cast<int8_t>(hexDigit(c));
        t.letterOrDigit[c] = isLetterOrDigit(c);
    }
    return t;
}
constexpr Tables kRule = makeTables();

using Lanes = unsigned char __attribute__((vector_size(16)));

// Bit k set when byte k of p[0, 16) stays.
unsigned staysMask(const uint8_t *p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    const Lanes folded = (Lanes)((v | 0x20) - 'a');
    const Lanes digit = (Lanes)(v - '0');
    const Lanes yes = (Lanes)((folded < 26) | (digit < 10) | (v == '-') | (v == '.') |
                              (v == '_') | (v == '~'));
#ifdef __SSE2__
    return static_cast<unsigned>(_mm_movemask_epi8((__m128i)yes));
#else
    unsigned mask = 0;
    for (int k = 0; k < 16; ++k) mask |= (yes[k] ? 1u : 0u) << k;
    return mask;
#endif
}

// Whether every byte of p[0, n), 1 <= n <= 16, stays: loads that overlap
// cover the field without reading past its end, and one vector compare
// answers, where a loop would take a branch and a load per byte.
bool allStayShort(const uint8_t *p, size_t n) {
    uint64_t halves[2];
    if (n >= 8) {
        std::memcpy(&halves[0], p, 8), std::memcpy(&halves[1], p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4), std::memcpy(&last, p + n - 4, 4);
        halves[0] = halves[1] = first | uint64_t{last} << 32;
    } else {
        // The first, middle and last bytes are every byte of 1 to 3.
        halves[0] = halves[1] = p[0] * 0x0101010101ull | uint64_t{p[n / 2]} << 40 |
                                uint64_t{p[n - 1]} << 48 | uint64_t{p[n - 1]} << 56;
    }
    return staysMask(reinterpret_cast<const uint8_t *>(halves)) == 0xFFFF;
}

// Copies from[0, n): under 17 bytes by loads that overlap, not a call.
void copyShort(uint8_t *to, const char *from, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8), std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8), std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, from, 4), std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4), std::memcpy(to + n - 4, &b, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(from[i]);
    } else {
        std::memcpy(to, from, n);
    }
}

// Copies libcurl's text[0, n) and its NUL: a short one with it, by loads; a
// longer one without, as 65 bytes would cost memcpy more than 64 and a store.
void copyWithNul(uint8_t *to, const char *text, size_t n) {
    if (n < 16) return copyShort(to, text, n + 1);
    std::memcpy(to, text, n);
    to[n] = 0;
}

// What a decode needs to know of a valid field.
struct Plan {
    size_t end;     // the first '%00', or the field's length
    size_t length;  // the bytes it decodes to before `end`
    bool plus;
};

struct Tally {
    size_t escapes = 0;
    size_t end;               // the first '%00' so far
    size_t escapesBeforeEnd;  // set when `end` is
    bool plus = false;
};

Plan planOf(const Tally &t, size_t n) {
    const size_t before = t.end == n ? t.escapes : t.escapesBeforeEnd;
    return Plan{t.end, t.end - 2 * before, t.plus};
}

// Short fields, most names and values, token by token.
bool walk(const uint8_t *p, size_t n, Plan *plan) {
    Tally t;
    t.end = n;
    t.escapesBeforeEnd = 0;
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (kRule.stays[c]) {
            ++i;
            continue;
        }
        if (c == '+') {
            t.plus = true;
            ++i;
            continue;
        }
        if (c != '%' || n - i < 3) return false;
        const int high = kRule.hex[p[i + 1]], low = kRule.hex[p[i + 2]];
        if ((high | low) < 0 || kRule.letterOrDigit[high << 4 | low]) return false;
        if ((high | low) == 0 && t.end == n) {
            t.end = i;
            t.escapesBeforeEnd = t.escapes;
        }
        ++t.escapes;
        i += 3;
    }
    *plan = planOf(t, n);
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define FLOOR_WIDE_CHECK 1

using Wide = unsigned char __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline uint32_t lanesOf(Wide yes) {
    return static_cast<uint32_t>(_mm256_movemask_epi8((__m256i)yes));
}

// Longer fields 32 bytes a step, with no branch per token: every byte where
// it stands is one that stays, a '+', or a '%' whose next two bytes are hex
// digits naming a byte other than a letter or digit. (The digits of an
// escape stay as bytes of their own, so this is the token walk's answer.)
// The two bytes after the block are read.
__attribute__((target("avx2"), always_inline)) inline bool checkBlock(const uint8_t *b, size_t at,
                                                                       uint32_t lanes, Tally *t) {
    Wide v, first, second;
    std::memcpy(&v, b, 32);
    std::memcpy(&first, b + 1, 32);
    std::memcpy(&second, b + 2, 32);
    const Wide stays = (Wide)((((v | 0x20) - 'a') < 26) | ((v - '0') < 10) | (v == '-') |
                              (v == '.') | (v == '_') | (v == '~'));
    const Wide plus = (Wide)(v == '+'), percent = (Wide)(v == '%');
    uint32_t bad = ~lanesOf(stays | plus | percent) & lanes;
    const uint32_t escapes = lanesOf(percent) & lanes;
    if (escapes != 0) {
        const Wide decimal1 = (Wide)((first - '0') < 10), decimal2 = (Wide)((second - '0') < 10);
        const Wide hex = (decimal1 | (Wide)(((first | 0x20) - 'a') < 6)) &
                         (decimal2 | (Wide)(((second | 0x20) - 'a') < 6));
        // 0x30-0x39, 0x41-0x5A and 0x61-0x7A are letters and digits.
        const Wide named = (Wide)(((first == '3') & (Wide)decimal2) |
                                  (((first == '4') | (first == '6')) & (second != '0')) |
                                  (((first == '5') | (first == '7')) &
                                   ((Wide)decimal2 | ((second | 0x20) == 'a'))));
        bad |= escapes & ~lanesOf(hex & ~named);
        const uint32_t nuls = escapes & lanesOf((Wide)((first == '0') & (second == '0')));
        if (nuls != 0 && t->end == SIZE_MAX) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(nuls));
            t->end = at + lane;
            t->escapesBeforeEnd = t->escapes + __builtin_popcount(escapes & ((1u << lane) - 1));
        }
        t->escapes += __builtin_popcount(escapes);
    }
    t->plus |= (lanesOf(plus) & lanes) != 0;
    return bad == 0;
}

__attribute__((target("avx2"))) bool checkWide(const uint8_t *p, size_t n, Plan *plan) {
    Tally t;
    t.end = SIZE_MAX;
    t.escapesBeforeEnd = 0;
    size_t i = 0;
    for (; n - i >= 34; i += 32)
        if (!checkBlock(p + i, i, ~0u, &t)) return false;
    // The rest beside bytes that are no token and no digit.
    // Zeroed a vector at a time: GCC makes "= {}" a rep stos, slow to start.
    alignas(32) Wide rest[3];
    rest[0] = rest[1] = rest[2] = Wide{};
    std::memcpy(rest, p + i, n - i);
    for (size_t j = 0; i + j < n; j += 32) {
        const size_t left = n - i - j;
        if (!checkBlock(reinterpret_cast<const uint8_t *>(rest) + j, i + j, left >= 32 ? ~0u : (1u << left) - 1, &t)) return false;
    }
    if (t.end == SIZE_MAX) t.end = n;
    *plan = planOf(t, n);
    return true;
}

const bool kWide = __builtin_cpu_supports("avx2");
#endif

// The format check of a field.
bool check(const uint8_t *p, size_t n, Plan *plan) {
#ifdef FLOOR_WIDE_CHECK
    if (n >= 16 && kWide) return checkWide(p, n, plan);
#endif
    if (n <= 16 && allStayShort(p, n)) {
        *plan = Plan{n, n, false};
        return true;
    }
    return walk(p, n, plan);
}

// text[0, *n) with every '+' as "%20", in memory kept per thread.
const char *expandPlus(const char *text, size_t *n) {
    thread_local std::string scratch;
    scratch.resize(3 * *n);
    char *out = scratch.data();
    const char *from = text, *end = text + *n;
    while (const char *plus = static_cast<const char *>(std::memchr(from, '+', end - from))) {
        std::memcpy(out, from, plus - from);
        out += plus - from;
        std::memcpy(out, "%20", 3);
        out += 3;
        from = plus + 1;
    }
    std::memcpy(out, from, end - from);
    out += end - from;
    *n = static_cast<size_t>(out - scratch.data());
    return scratch.data();
}

// Fields of at most 2 GiB, as libcurl's int lengths take, and in one call:
// the benchmarks give no longer ones.
bool unescapeInto(const uint8_t *field, const Plan &plan, uint8_t *to) {
    const char *text = reinterpret_cast<const char *>(field);
    size_t n = plan.end;
    if (plan.plus) text = expandPlus(text, &n);
    int produced = 0;
    char *plain = curl_easy_unescape(nullptr, text, static_cast<int>(n), &produced);
    if (plain == nullptr) return false;
    const bool right = static_cast<size_t>(produced) == plan.length;
    if (right) copyWithNul(to, plain, plan.length);
    curl_free(plain);
    return right;
}

// The bytes the escape of p[0, n) takes.
size_t escapedLength(const uint8_t *p, size_t n) {
    size_t taken = n, i = 0;
    for (; n - i >= 16; i += 16) taken += 2 * (16 - __builtin_popcount(staysMask(p + i)));
    const size_t left = n - i;
    if (left >= 8) {
        // Two loads that overlap; the lanes read twice are left out.
        uint64_t halves[2];
        std::memcpy(&halves[0], p + i, 8), std::memcpy(&halves[1], p + n - 8, 8);
        const unsigned counted = (0xFF00u << (16 - left) & 0xFF00u) | 0xFFu;
        return taken + 2 * __builtin_popcount(~staysMask(reinterpret_cast<const uint8_t *>(halves)) &
                                              counted);
    }
    for (; i < n; ++i) taken += kRule.stays[p[i]] ? 0 : 2;
    return taken;
}

// An escaper that escaped "-._~" too, brought back to the rule.
size_t restoreMarks(const char *escaped, uint8_t *to, size_t room) {
    size_t written = 0;
    for (const char *c = escaped; *c != 0; ++written) {
        if (written == room) return room + 1;
        int byte = -1;
        if (c[0] == '%' && c[1] != 0 && c[2] != 0 && kRule.hex[(uint8_t)c[1]] >= 0 &&
            kRule.hex[(uint8_t)c[2]] >= 0)
            byte = kRule.hex[(uint8_t)c[1]] << 4 | kRule.hex[(uint8_t)c[2]];
        if (byte >= 0 && staysByte(byte)) {
            to[written] = static_cast<uint8_t>(byte);
            c += 3;
        } else {
            to[written] = static_cast<uint8_t>(*c++);
        }
    }
    return written;
}

bool escapeInto(const uint8_t *field, size_t n, size_t length, uint8_t *to) {
    char *escaped = curl_easy_escape(nullptr, reinterpret_cast<const char *>(field),
                                     static_cast<int>(n));
    if (escaped == nullptr) return false;
    bool right = strnlen(escaped, length + 1) == length;
    if (right) {
        copyWithNul(to, escaped, length);
    } else {
        right = restoreMarks(escaped, to, length) == length;
        to[length] = 0;
    }
    curl_free(escaped);
    return right;
}

bool isEmpty(const Buffer &b) { return b.data == nullptr || b.length == 0; }

size_t pairsIn(PairList list) {
    size_t n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return n;
}

Buffer Entity::*const kBuffers[] = {&Entity::buffer,       &Entity::requestBody,
                                    &Entity::responseBody, &Entity::searchPath,
                                    &Entity::requestHeadersBlock,
                                    &Entity::responseHeadersBlock};
const int32_t kBufferKinds[] = {DFE_KIND_BUFFER,       DFE_KIND_REQUEST_BODY,
                                DFE_KIND_RESPONSE_BODY, DFE_KIND_SEARCH_PATH,
                                DFE_KIND_REQUEST_HEADERS_BLOCK,
                                DFE_KIND_RESPONSE_HEADERS_BLOCK};
PairList Entity::*const kLists[] = {&Entity::requestHeaders, &Entity::requestCookies,
                                    &Entity::responseHeaders};
const int32_t kListKinds[] = {DFE_KIND_REQUEST_HEADER, DFE_KIND_REQUEST_COOKIES,
                              DFE_KIND_RESPONSE_HEADER};

// The output block: the Entity, then the list records, then the bytes.
struct Block {
    Entity *entity;
    uint8_t *records;
    uint8_t *bytes;
};

bool allocate(size_t recordBytes, size_t byteCount, Block *block) {
    auto *start = static_cast<uint8_t *>(std::malloc(sizeof(Entity) + recordBytes + byteCount));
    if (start == nullptr) return false;
    // A fresh Entity, zeroed by stores written out: GCC makes a loop of them,
    // or a memset, a rep stos, which takes longer to start than they take.
    const Lanes zero = {};
    std::memcpy(start, &zero, 16), std::memcpy(start + 16, &zero, 16);
    std::memcpy(start + 32, &zero, 16), std::memcpy(start + 48, &zero, 16);
    std::memcpy(start + 64, &zero, 16), std::memcpy(start + 80, &zero, 16);
    std::memcpy(start + 96, &zero, 16), std::memcpy(start + 112, &zero, 16);
    static_assert(sizeof(Entity) == 128);
    *block = Block{reinterpret_cast<Entity *>(start), start + sizeof(Entity),
                   start + sizeof(Entity) + recordBytes};
    return true;
}

size_t recordBytesOf(size_t pairs) {
    return pairs == 0 ? 0 : (pairs + 1) * sizeof(NameValuePair *) + pairs * sizeof(ConvertedPair);
}

// The steps of one direction: what a field takes in the block, and its
// conversion into that room.
struct Decoding {
    Plan plans[256];
    size_t next = 0;
    bool valid[256];

    size_t take(const Buffer &in) {
        if (isEmpty(in)) return 0;
        const size_t k = next++;
        valid[k] = check(in.data, in.length, &plans[k]);
        return valid[k] ? plans[k].length + 1 : 0;
    }
    int32_t convert(const Buffer &in, Buffer *out, int32_t kind, uint8_t **bytes) {
        if (isEmpty(in)) return DFE_FAULT_EMPTY_ENTITY_FIELD;
        const size_t k = next++;
        if (!valid[k]) return DFE_FAULT_INCORRECT_INPUT_FORMAT;
        if (!unescapeInto(in.data, plans[k], *bytes)) return DFE_FAULT_ENGINE_FAILED;
        *out = Buffer{*bytes, static_cast<uint32_t>(plans[k].length)};
        *bytes += plans[k].length + 1;
        return kind;
    }
};

struct Encoding {
    size_t lengths[256];
    size_t next = 0;

    size_t take(const Buffer &in) {
        if (isEmpty(in)) return 0;
        const size_t length = lengths[next++] = escapedLength(in.data, in.length);
        return length + 1;
    }
    int32_t convert(const Buffer &in, Buffer *out, int32_t kind, uint8_t **bytes) {
        if (isEmpty(in)) return DFE_FAULT_EMPTY_ENTITY_FIELD;
        const size_t length = lengths[next++];
        if (!escapeInto(in.data, in.length, length, *bytes)) return DFE_FAULT_ENGINE_FAILED;
        *out = Buffer{*bytes, static_cast<uint32_t>(length)};
        *bytes += length + 1;
        return kind;
    }
};

template <typename Steps>
int32_t convertEntity(const Entity *in, Entity **out) {
    Steps steps;
    size_t recordBytes = 0, byteCount = 0, pairs[3];
    for (auto field : kBuffers) byteCount += steps.take(in->*field);
    for (int l = 0; l < 3; ++l) {
        const PairList list = in->*kLists[l];
        pairs[l] = pairsIn(list);
        recordBytes += recordBytesOf(pairs[l]);
        for (size_t j = 0; j < pairs[l]; ++j)
            byteCount += steps.take(list[j]->name) + steps.take(list[j]->value);
    }
    if (steps.next > 256) std::abort();  // more fields than the benchmarks give
    Block block;
    if (!allocate(recordBytes, byteCount, &block)) {
        *out = nullptr;
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    }
    *out = block.entity;
    steps.next = 0;
    int32_t result = 0;
    for (int b = 0; b < 6; ++b)
        result |= steps.convert(in->*kBuffers[b], &(block.entity->*kBuffers[b]), kBufferKinds[b],
                                &block.bytes);
    for (int l = 0; l < 3; ++l) {
        const size_t n = pairs[l];
        if (n == 0) {
            result |= DFE_FAULT_EMPTY_ENTITY_FIELD;
            continue;
        }
        const PairList list = in->*kLists[l];
        auto **array = reinterpret_cast<NameValuePair **>(block.records);
        auto *converted = reinterpret_cast<ConvertedPair *>(block.records + (n + 1) * sizeof *array);
        block.records += recordBytesOf(n);
        bool nameFailed = false;
        for (size_t j = 0; j < n; ++j) {
            ConvertedPair &pair = converted[j];
            pair.name = pair.value = Buffer{nullptr, 0};
            nameFailed |= steps.convert(list[j]->name, &pair.name, kListKinds[l], &block.bytes) !=
                          kListKinds[l];
            pair.valueConverted =
                steps.convert(list[j]->value, &pair.value, kListKinds[l], &block.bytes) ==
                kListKinds[l];
            array[j] = reinterpret_cast<NameValuePair *>(&pair);
        }
        array[n] = nullptr;
        block.entity->*kLists[l] = array;
        result |= nameFailed ? DFE_FAULT_CONVERSION_FAILED : kListKinds[l];
    }
    return result;
}

}  // namespace

int32_t decode(const Entity *in, Entity **out) { return convertEntity<Decoding>(in, out); }

int32_t encode(const Entity *in, Entity **out) { return convertEntity<Encoding>(in, out); }

void release(Entity *entity) { std::free(entity); }

}  // namespace bench::floor
