/*
 * Joins two tables index by index, so that each Buffer field of the Entity is paired with the
 * Exchange member holding its bytes, and looks such a pair up by name.
 */
#include "exchange/exchange.h"

#include <iterator>

#include "contract/entity_fields.h"

namespace dfe_convert {
namespace {

// Where an Exchange holds the bytes of each Buffer field, in Entity order.
constexpr std::string Exchange::*kExchangeBytes[] = {
    &Exchange::requestBody, &Exchange::responseBody,        &Exchange::searchPath,
    &Exchange::buffer,      &Exchange::requestHeadersBlock, &Exchange::responseHeadersBlock,
};
static_assert(std::size(kExchangeBytes) == dfe::kEntityBuffers.size(),
              "an Exchange holds every Buffer field of the Entity");

// Only the index ties the tables together: reordering one alone still compiles but pairs a name
// with the wrong bytes.
constexpr BufferField fieldAt(std::size_t i) {
    return {dfe::kEntityBuffers[i].name, dfe::kEntityBuffers[i].buffer, kExchangeBytes[i]};
}

}  // namespace

const BufferField kBufferFields[6] = {fieldAt(0), fieldAt(1), fieldAt(2),
                                      fieldAt(3), fieldAt(4), fieldAt(5)};

// The match is exact and case-sensitive; an unknown name gives null.
const BufferField *findBufferField(const std::string &name) {
    for (const BufferField &field : kBufferFields)
        if (name == field.name) return &field;
    return nullptr;
}

}  // namespace dfe_convert
