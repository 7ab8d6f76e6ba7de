// One converted entry as the data of the HTML page, in two lines of compact
// JSON: its row of the list, which the page reads at once, and its detail,
// which it parses only when the entry is opened or searched.
//
//   row    {"i": index, "m": method, "u": url, "s": status, "z": response size,
//           "d": time in ms, "t": MIME type, "q": [PAIR...] when the URL has a
//           query, "c": values whose text conversion changed, "k": values left
//           as recorded, "p": [PROBLEM...], "x": true when a value is not text}
//   detail {"index", "started", "method", "url", "status", "result", "parameters",
//           "lists": {"requestHeaders": [PAIR...], ..., "query", "form"},
//           "fields": {"requestBody": FIELD, ...}}
//   PAIR   {"n": name, "N": recorded name, "v": value, "V": recorded value,
//           "t": true when truncated, "s": true when this run left it alone}
//   FIELD  {"v", "V", "t", "s", "u": true when in an encoding this host does
//           not read}
//   PROBLEM "name" (a name did not convert), "internal", "usage", "engine",
//           "memory", "other" (the call's faults), "cut" (a value ends at an
//           encoded NUL), "surrogate" (a lone surrogate escape was read as U+FFFD)
//
// A converted name or value is its text, null when it did not convert; the
// recorded one is there only when it differs from that. Bytes that are not
// UTF-8 are {"base64": ...}. Empty lists and fields are left out; the row's
// "z", "d", "t" are left out where the recording has none.
#ifndef DFE_CONVERT_HTML_ENTRY_WRITER_H
#define DFE_CONVERT_HTML_ENTRY_WRITER_H

#include <string>
#include <string_view>

#include "conversion/entry_conversion.h"

namespace dfe_convert {

// Appends the row, a line break and the detail of the entry to `out`.
// `recorded` is the entry's JSON text, readable for `readable` bytes, where
// the row finds the response's size and type and the entry's time.
void writeHtmlEntry(std::string &out, const ConvertedEntry &converted, std::string_view recorded,
                    std::size_t readable);

}  // namespace dfe_convert

#endif
