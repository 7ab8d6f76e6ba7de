// Query strings and form bodies as the name/value pairs they carry.
#ifndef DFE_CONVERT_PARAMETERS_H
#define DFE_CONVERT_PARAMETERS_H

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "exchange/exchange.h"

namespace dfe_convert {

// Where one parameter stands in the text it was split from.
struct ParameterSpan {
    std::size_t begin = 0;
    std::size_t equals = std::string_view::npos;  // npos: a name without '='
    std::size_t end = 0;

    std::string_view name(std::string_view text) const {
        return text.substr(begin, (equals == std::string_view::npos ? end : equals) - begin);
    }
    std::string_view value(std::string_view text) const {
        return equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1, end - equals - 1);
    }
};

// Splits "a=1&b&c=x=y" at every '&' and at the first '=' of each part, as
// sent: nothing is decoded. A part without '=' is a name with an empty value;
// empty parts ("a=1&&b=2") are skipped.
std::vector<ParameterSpan> splitParameterSpans(std::string_view text);
std::vector<NamedBytes> splitParameters(std::string_view text);

// Whether form text writes a blank as '+' rather than "%20", and encoded
// text in that style.
bool usesPlusForBlanks(std::string_view text);
std::string withPlusForBlanks(std::string_view encoded);

// Whether a mimeType names a form body ("application/x-www-form-urlencoded",
// in any case, parameters such as "; charset=UTF-8" allowed).
bool isFormMimeType(std::string_view mimeType);

// The value of a content type's charset parameter, unquoted ("" when it has
// none): "ISO-8859-1" for "application/x-www-form-urlencoded; charset=ISO-8859-1".
std::string charsetOf(std::string_view contentType);

// The part of a URL between "?" and "#", without either; `found` says
// whether there was a "?".
std::string_view queryOf(std::string_view url, bool *found = nullptr);

// "Name: value" lines joined by CR LF, as the header block of a message
// holds them.
std::string headerBlockOf(const std::vector<NamedBytes> &headers);

// A request says its cookies twice: in the recorded cookies list and in its
// Cookie headers ("a=1; b=2"). Given the cookies as they go out, the new
// value of each Cookie header whose pairs say otherwise, by the header's
// index, its other text as it was; false when the headers' pairs are not as
// many as the cookies.
bool carryCookieEdits(const std::vector<NamedBytes> &headers, const std::vector<NamedBytes> &cookies,
                      std::vector<std::pair<std::size_t, std::string>> &out);
// Whether the Cookie headers hold exactly the cookies, in their order.
bool cookieHeadersHold(const std::vector<NamedBytes> &headers, const std::vector<NamedBytes> &cookies);

// Whether a request has a Cookie header.
bool hasCookieHeader(const std::vector<NamedBytes> &headers);

}  // namespace dfe_convert

#endif
