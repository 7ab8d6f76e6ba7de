/*
 * Ties each buffer field's name to its member in Entity and in Exchange, so that code can loop
 * over the fields or look one up by name.
 */
#include "exchange.h"

namespace dfe_convert {

const BufferField kBufferFields[6] = {
    {"requestBody", &Entity::requestBody, &Exchange::requestBody},
    {"responseBody", &Entity::responseBody, &Exchange::responseBody},
    {"searchPath", &Entity::searchPath, &Exchange::searchPath},
    {"buffer", &Entity::buffer, &Exchange::buffer},
    {"requestHeadersBlock", &Entity::requestHeadersBlock, &Exchange::requestHeadersBlock},
    {"responseHeadersBlock", &Entity::responseHeadersBlock, &Exchange::responseHeadersBlock},
};

// The match is exact and case-sensitive; an unknown name gives null.
const BufferField *findBufferField(const std::string &name) {
    for (const BufferField &field : kBufferFields)
        if (name == field.name) return &field;
    return nullptr;
}

}  // namespace dfe_convert
