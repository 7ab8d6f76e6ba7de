// The output document: converted entities and call results as JSON.
#ifndef DFE_CONVERT_JSON_WRITER_H
#define DFE_CONVERT_JSON_WRITER_H

#include <nlohmann/json.hpp>

#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe_convert {

using Document = nlohmann::ordered_json;

// null for an empty output Buffer (null data), a string for bytes that are
// UTF-8, and {"base64": "..."} for any other bytes, so nothing is lost.
Document bytesToJson(const Buffer &buffer);

// null for a null list, else [{"name", "value", "valueConverted"}, ...].
Document listToJson(PairList list);

// {"code": n, "kinds": [...], "faults": [...]} with the table names.
Document resultToJson(int32_t result);

// Every field a conversion fills, in Entity order.
Document entityToJson(const Entity &entity);

}  // namespace dfe_convert

#endif
