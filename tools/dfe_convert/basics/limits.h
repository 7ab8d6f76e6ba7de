// The sizes every part of this host keeps to.
#ifndef DFE_CONVERT_LIMITS_H
#define DFE_CONVERT_LIMITS_H

#include <cstddef>
#include <cstdint>

namespace dfe_convert {

// The most bytes one field of the plug-in holds: a Buffer length is 32 bits.
constexpr uint64_t kLargestField = 0xFFFFFFFFu;
// What an error says of an input or a part longer than that.
inline constexpr char kTooLargeForField[] = "larger than 4294967295 bytes, the most one field holds";

// The readable bytes kept after the end of an input, for parsers that read
// a little past it.
constexpr std::size_t kInputPadding = 64;

}  // namespace dfe_convert

#endif
