// A raw HTTP message as the HAR entry a recorder would write of it, for the
// formats that write a HAR: every string as the bytes it stands for (a byte
// that is not UTF-8 as the lone surrogate escape this host reads back), a
// body that is not UTF-8 in base64.
#ifndef DFE_CONVERT_HTTP_HAR_H
#define DFE_CONVERT_HTTP_HAR_H

#include <string>

#include "reading/http_exchange.h"

namespace dfe_convert {

// On one line, with kInputPadding bytes of room past its end for a parser.
std::string harEntryOf(const HttpExchange &exchange);

}  // namespace dfe_convert

#endif
