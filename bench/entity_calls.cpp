/*
 * Wraps a body in an otherwise empty Entity, passes it to an entry point and releases the output.
 * The timed calls keep only the length, while convertBody also copies the bytes out for checking.
 */
#include "entity_calls.h"

#include <cstdlib>

namespace bench {
namespace {

// The body converted; every other part was empty.
constexpr int32_t kBodyConverted = DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD;

size_t convertedLength(EntryPoint entry, std::string_view body) {
    Entity in{};
    in.requestBody = bufferOf(body);
    Entity *out = nullptr;
    // The codes combine as bits: the body's kind plus the empty-field bit for the unset fields.
    // Any other result aborts before out is read.
    if (entry(&in, &out, nullptr, nullptr) != kBodyConverted) std::abort();
    size_t length = out->requestBody.length;
    release(out);
    return length;
}

}  // namespace

int32_t convertBody(EntryPoint entry, std::string_view body, std::string *converted) {
    Entity in{};
    in.requestBody = bufferOf(body);
    Entity *out = nullptr;
    int32_t result = entry(&in, &out, nullptr, nullptr);
    if (converted != nullptr && out != nullptr)
        converted->assign(reinterpret_cast<const char *>(out->requestBody.data),
                          out->requestBody.length);
    release(out);
    return result;
}

size_t decodeThroughEntity(std::string_view text) { return convertedLength(convertTo, text); }

size_t encodeThroughEntity(std::string_view bytes) { return convertedLength(convertFrom, bytes); }

}  // namespace bench
