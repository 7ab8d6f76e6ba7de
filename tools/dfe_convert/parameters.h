// Query strings and form bodies as the name/value pairs they carry.
#ifndef DFE_CONVERT_PARAMETERS_H
#define DFE_CONVERT_PARAMETERS_H

#include <string>
#include <string_view>
#include <vector>

#include "exchange.h"

namespace dfe_convert {

// Splits "a=1&b&c=x=y" at every '&' and at the first '=' of each part, as
// sent: nothing is decoded. A part without '=' is a name with an empty value;
// empty parts ("a=1&&b=2") are skipped.
std::vector<NamedBytes> splitParameters(std::string_view text);

// Whether a mimeType names a form body ("application/x-www-form-urlencoded",
// in any case, parameters such as "; charset=UTF-8" allowed).
bool isFormMimeType(std::string_view mimeType);

// The part of a URL between "?" and "#", without either; `found` says
// whether there was a "?".
std::string_view queryOf(std::string_view url, bool *found = nullptr);

// "Name: value" lines joined by CR LF, as the header block of a message
// holds them.
std::string headerBlockOf(const std::vector<NamedBytes> &headers);

}  // namespace dfe_convert

#endif
