// The fields of an Entity, once: the member, the kind it converts under, the
// name hosts show it by, and when a conversion visits it. The plug-in and
// its hosts read every other order and subset from this table.
#ifndef DFE_CONTRACT_ENTITY_FIELDS_H
#define DFE_CONTRACT_ENTITY_FIELDS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

struct EntityField {
    const char *name;        // the member's name
    Buffer Entity::*buffer;  // set for a Buffer field
    PairList Entity::*list;  // set for a list
    int32_t kind;            // 0: no conversion reads or fills it
    int visit;               // a conversion's n-th field; 0 for none
};

// In Entity order. A conversion takes the buffer field first, the other
// Buffer fields after it, then the lists.
inline constexpr EntityField kEntityFields[] = {
    {"requestHeaders", nullptr, &Entity::requestHeaders, DFE_KIND_REQUEST_HEADER, 7},
    {"requestCookies", nullptr, &Entity::requestCookies, DFE_KIND_REQUEST_COOKIES, 8},
    {"requestBody", &Entity::requestBody, nullptr, DFE_KIND_REQUEST_BODY, 2},
    {"responseHeaders", nullptr, &Entity::responseHeaders, DFE_KIND_RESPONSE_HEADER, 9},
    {"spareList", nullptr, &Entity::spareList, 0, 0},
    {"responseBody", &Entity::responseBody, nullptr, DFE_KIND_RESPONSE_BODY, 3},
    {"searchPath", &Entity::searchPath, nullptr, DFE_KIND_SEARCH_PATH, 4},
    {"buffer", &Entity::buffer, nullptr, DFE_KIND_BUFFER, 1},
    {"requestHeadersBlock", &Entity::requestHeadersBlock, nullptr,
     DFE_KIND_REQUEST_HEADERS_BLOCK, 5},
    {"responseHeadersBlock", &Entity::responseHeadersBlock, nullptr,
     DFE_KIND_RESPONSE_HEADERS_BLOCK, 6},
};

constexpr bool isBufferField(const EntityField &f) { return f.buffer != nullptr; }
constexpr bool isListField(const EntityField &f) { return f.list != nullptr; }
constexpr bool isConverted(const EntityField &f) { return f.visit != 0; }

template <typename Keep>
constexpr size_t countFields(Keep keep) {
    size_t n = 0;
    for (const EntityField &f : kEntityFields) n += keep(f) ? 1 : 0;
    return n;
}

// The rows that keep() selects, in Entity order.
template <size_t N, typename Keep>
constexpr std::array<EntityField, N> fieldsInEntityOrder(Keep keep) {
    std::array<EntityField, N> rows{};
    size_t n = 0;
    for (const EntityField &f : kEntityFields)
        if (keep(f)) rows[n++] = f;
    return rows;
}

// The rows that keep() selects, in the order a conversion visits them.
template <size_t N, typename Keep>
constexpr std::array<EntityField, N> fieldsInVisitOrder(Keep keep) {
    std::array<EntityField, N> rows{};
    size_t n = 0;
    for (size_t step = 1; step <= std::size(kEntityFields); ++step)
        for (const EntityField &f : kEntityFields)
            if (static_cast<size_t>(f.visit) == step && keep(f)) rows[n++] = f;
    return rows;
}

constexpr bool isConvertedBuffer(const EntityField &f) { return isBufferField(f) && isConverted(f); }
constexpr bool isConvertedList(const EntityField &f) { return isListField(f) && isConverted(f); }

inline constexpr size_t kBufferFieldCount = countFields(isBufferField);
inline constexpr size_t kListFieldCount = countFields(isListField);

// Every Buffer field, and every list, in Entity order.
inline constexpr auto kEntityBuffers = fieldsInEntityOrder<kBufferFieldCount>(isBufferField);
inline constexpr auto kEntityLists = fieldsInEntityOrder<kListFieldCount>(isListField);

// What a conversion converts, in its order: the Buffer fields, then the lists.
inline constexpr auto kConvertedBuffers =
    fieldsInVisitOrder<countFields(isConvertedBuffer)>(isConvertedBuffer);
inline constexpr auto kConvertedLists =
    fieldsInVisitOrder<countFields(isConvertedList)>(isConvertedList);

static_assert(kConvertedBuffers.size() + kConvertedLists.size() == 9,
              "a conversion converts nine fields");
static_assert(kConvertedBuffers.back().visit < kConvertedLists.front().visit,
              "a conversion takes the Buffer fields before the lists");

}  // namespace dfe

#endif
