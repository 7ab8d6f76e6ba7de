// One entry of the HAR written back: everything as recorded, the values that
// converted replaced by their converted text, the members HAR 1.2 requires
// added where the recording lacks them, and "_urlencoding" saying what
// converted, so that the other direction can convert exactly those back.
#ifndef DFE_CONVERT_HAR_WRITER_H
#define DFE_CONVERT_HAR_WRITER_H

#include <simdjson.h>

#include "entry_conversion.h"
#include "json_out.h"

namespace dfe_convert {

void writeHarEntry(JsonOut &json, const simdjson::dom::element &recorded, const ConvertedEntry &converted,
                   const char *conversion);

// Any JSON value as it was read.
void writeElement(JsonOut &json, const simdjson::dom::element &value);

}  // namespace dfe_convert

#endif
