// Where a problem stands in a JSON text, and what is wrong with a text that
// does not parse, in the words of one line.
#ifndef DFE_CONVERT_JSON_POSITION_H
#define DFE_CONVERT_JSON_POSITION_H

#include <cstddef>
#include <string>
#include <string_view>

namespace dfe_convert {

// "LINE:COLUMN" of byte `offset`, both from 1, the column in bytes.
std::string positionOf(std::string_view text, std::size_t offset);

// Throws InputError "NAME:LINE:COLUMN: not valid JSON: WHAT" for the first
// syntax error of text[begin, end), which another parser found; when this
// one finds none, `fallbackOffset` and `fallbackWhat` are used instead. An
// error at the end of `text` is "the file ends early". `parsed`, when given,
// is what was parsed in place of text[begin, end): a copy of the same length
// with lone surrogate escapes replaced; without it they are replaced here.
[[noreturn]] void throwSyntaxError(std::string_view text, std::size_t begin, std::size_t end,
                                   const std::string &name, std::size_t fallbackOffset,
                                   const std::string &fallbackWhat,
                                   std::string_view parsed = {});

// The offset in `text` of the value at `pointer` (a JSON pointer, "" for the
// value itself) below the value that starts at `offset`, in a text already
// known to be valid JSON; `offset` when there is none.
std::size_t offsetOfPointer(std::string_view text, std::size_t offset, std::string_view pointer);

// "NAME:LINE:COLUMN: PROBLEM"
std::string messageAt(const std::string &name, std::string_view text, std::size_t offset,
                      const std::string &problem);

}  // namespace dfe_convert

#endif
