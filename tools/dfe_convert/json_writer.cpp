/*
 * Builds the JSON form of converted entities and call results. entityToJson hands each field to
 * listToJson or bytesToJson, and listToJson uses bytesToJson for both sides of a pair, so the
 * choice between null, text and base64 is made in one place.
 */
#include "json_writer.h"

#include <string_view>

#include "base64.h"
#include "result_names.h"
#include "utf8.h"

namespace dfe_convert {

Document bytesToJson(const Buffer &buffer) {
    // The pointer decides, not the length: a zero-length Buffer with data does not become null
    // here.
    if (buffer.data == nullptr) return nullptr;
    const std::string_view bytes(reinterpret_cast<const char *>(buffer.data), buffer.length);
    if (isValidUtf8(bytes)) return std::string(bytes);
    return Document{{"base64", encodeBase64(bytes)}};
}

Document listToJson(PairList list) {
    if (list == nullptr) return nullptr;
    Document records = Document::array();
    // The list carries no count; a null pointer ends it. A list holding only that null gives an
    // empty array.
    for (NameValuePair **element = list; *element != nullptr; ++element) {
        // Output lists hold ConvertedPair records behind NameValuePair pointers.
        const auto *pair = reinterpret_cast<const ConvertedPair *>(*element);
        // Each inner brace starts with a string, so the library reads the group as one object.
        records.push_back({{"name", bytesToJson(pair->name)},
                           {"value", bytesToJson(pair->value)},
                           {"valueConverted", pair->valueConverted != 0}});
    }
    return records;
}

Document resultToJson(int32_t result) {
    return {{"code", result}, {"kinds", kindNames(result)}, {"faults", faultNames(result)}};
}

Document entityToJson(const Entity &entity) {
    // The document keeps insertion order, so the order of these statements is the order in the
    // output.
    Document fields;
    fields["requestHeaders"] = listToJson(entity.requestHeaders);
    fields["requestCookies"] = listToJson(entity.requestCookies);
    fields["requestBody"] = bytesToJson(entity.requestBody);
    fields["responseHeaders"] = listToJson(entity.responseHeaders);
    fields["responseBody"] = bytesToJson(entity.responseBody);
    fields["searchPath"] = bytesToJson(entity.searchPath);
    fields["buffer"] = bytesToJson(entity.buffer);
    fields["requestHeadersBlock"] = bytesToJson(entity.requestHeadersBlock);
    fields["responseHeadersBlock"] = bytesToJson(entity.responseHeadersBlock);
    return fields;
}

}  // namespace dfe_convert
