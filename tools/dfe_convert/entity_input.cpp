/*
 * Lays an exchange out as the plug-in's entity without copying its bytes: lists become
 * null-terminated arrays of record pointers, other fields become Buffers. The records and pointer
 * arrays live in EntityInput and the bytes in the exchange, so both must outlive the use of the
 * entity.
 */
#include "entity_input.h"

#include <cstdint>
#include <limits>
#include <string>

#include "errors.h"

namespace dfe_convert {

Buffer bufferOver(std::string_view bytes, const char *fieldName) {
    // 4,294,967,295 bytes still fit the 32-bit length; one more throws.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        throw InputError(std::string("the ") + fieldName + " is larger than 4 GiB");
    Buffer buffer;
    // The plug-in only reads input Buffers; the record type is not const.
    buffer.data = reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data()));
    buffer.length = static_cast<uint32_t>(bytes.size());
    return buffer;
}

EntityInput::EntityInput(const Exchange &exchange) {
    entity_.requestHeaders = layOutList(exchange.requestHeaders, "request header list");
    entity_.requestCookies = layOutList(exchange.requestCookies, "request cookie list");
    entity_.responseHeaders = layOutList(exchange.responseHeaders, "response header list");
    for (const BufferField &field : kBufferFields)
        entity_.*field.entityMember = bufferOver(exchange.*field.exchangeMember, field.name);
}

PairList EntityInput::layOutList(const std::vector<NamedBytes> &pairs, const char *fieldName) {
    if (pairs.empty()) return nullptr;
    std::vector<NameValuePair> &records = records_.emplace_back();
    std::vector<NameValuePair *> &pointers = pointers_.emplace_back();
    // Room for all records up front keeps them from moving, since pointers to them are taken in
    // the loop.
    records.reserve(pairs.size());
    for (const NamedBytes &pair : pairs) {
        records.push_back({bufferOver(pair.name, fieldName), bufferOver(pair.value, fieldName)});
        pointers.push_back(&records.back());
    }
    pointers.push_back(nullptr);
    // Taken after the last push_back, which may have moved the array.
    return pointers.data();
}

}  // namespace dfe_convert
