// One converted entry as the data of the HTML page: compact JSON the page's
// script renders, holding beside every converted value the text that was
// recorded (the report leaves that out where a value converted).
//
//   {"index", "started", "method", "url", "status", "result", "parameters",
//    "lists": {"requestHeaders": [PAIR...], ..., "query", "form"},
//    "fields": {"requestBody": FIELD, ...}}
//   PAIR  {"n": name, "N": recorded name, "v": value, "V": recorded value,
//          "t": true when truncated, "s": true when this run left it alone}
//   FIELD {"v", "V", "t", "s", "u": true when in an encoding this host does
//          not read}
//
// A converted name or value is its text, null when it did not convert; the
// recorded one is there only when it differs from that. Bytes that are not
// UTF-8 are {"base64": ...}. Empty lists and fields are left out.
#ifndef DFE_CONVERT_HTML_ENTRY_WRITER_H
#define DFE_CONVERT_HTML_ENTRY_WRITER_H

#include <string>

#include "conversion/entry_conversion.h"

namespace dfe_convert {

// Appends the entry's JSON to `out`, safe to stand inside a <script> element.
void writeHtmlEntry(std::string &out, const ConvertedEntry &converted);

}  // namespace dfe_convert

#endif
