#include "plugin/entity_input.h"

#include <cstdint>
#include <limits>
#include <string>

#include "basics/errors.h"

namespace dfe_convert {

Buffer bufferOver(std::string_view bytes, const char *fieldName) {
    // Checked before the cast below, which would silently drop the upper bits of a longer size.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        throw InputError(std::string("the ") + fieldName + " is larger than 4 GiB");
    Buffer buffer;
    // The plug-in only reads input Buffers; the record type is not const.
    buffer.data = reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data()));
    buffer.length = static_cast<uint32_t>(bytes.size());
    return buffer;
}

EntityInput::EntityInput(const Exchange &exchange) {
    const std::size_t pairs =
        exchange.requestHeaders.size() + exchange.requestCookies.size() + exchange.responseHeaders.size();
    records_.reserve(pairs);
    // The 3 leaves room for one closing null per list. Growing past either reserve would move the
    // elements and leave earlier pointers dangling.
    pointers_.reserve(pairs + 3);
    entity_.requestHeaders = layOutList(exchange.requestHeaders, "request header list");
    entity_.requestCookies = layOutList(exchange.requestCookies, "request cookie list");
    entity_.responseHeaders = layOutList(exchange.responseHeaders, "response header list");
    // Each table row pairs a member of Exchange with its counterpart in Entity, so a new row is
    // filled in without a change here.
    for (const BufferField &field : kBufferFields)
        entity_.*field.entityMember = bufferOver(exchange.*field.exchangeMember, field.name);
}

PairList EntityInput::layOutList(const std::vector<NamedBytes> &pairs, const char *fieldName) {
    if (pairs.empty()) return nullptr;
    // With two request headers, slots 0 to 2 hold two pointers and a null, so the next non-empty
    // list starts at 3.
    const std::size_t first = pointers_.size();
    for (const NamedBytes &pair : pairs) {
        records_.push_back({bufferOver(pair.name, fieldName), bufferOver(pair.value, fieldName)});
        pointers_.push_back(&records_.back());
    }
    pointers_.push_back(nullptr);
    return pointers_.data() + first;
}

}  // namespace dfe_convert
