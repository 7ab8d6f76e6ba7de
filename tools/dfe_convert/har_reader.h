// Reads a HAR 1.2 document (as browsers' developer tools and recording
// proxies export it) into the exchanges this host converts.
#ifndef DFE_CONVERT_HAR_READER_H
#define DFE_CONVERT_HAR_READER_H

#include <string>
#include <vector>

#include "exchange.h"

namespace dfe_convert {

struct HarEntry {
    std::string method;
    std::string url;
    Exchange exchange;
};

// Throws InputError starting with `sourceName`, then the line and column of
// a JSON syntax error or the JSON pointer of a value that is missing or of
// the wrong type.
std::vector<HarEntry> parseHar(const std::string &text, const std::string &sourceName);

// The part of a URL between "?" and "#", without either.
std::string queryOf(const std::string &url);

// "Name: value" lines joined by CR LF, as the header block of a message
// holds them.
std::string headerBlockOf(const std::vector<NamedBytes> &headers);

}  // namespace dfe_convert

#endif
