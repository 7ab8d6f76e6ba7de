// The output formats of a har run.
#ifndef DFE_CONVERT_FORMAT_H
#define DFE_CONVERT_FORMAT_H

namespace dfe_convert {

enum class Format { Report, Har, Jsonl, Html };

// JSON Lines puts every object on one line; the documents are indented.
inline int indentOf(Format format) { return format == Format::Jsonl ? 0 : 2; }

}  // namespace dfe_convert

#endif
