// Raw mode: the bytes of a file or of stdin as one field of one entity.
#ifndef DFE_CONVERT_RAW_MODE_H
#define DFE_CONVERT_RAW_MODE_H

#include "options.h"

namespace dfe_convert {

// Writes the converted bytes to stdout untouched and the call result to
// stderr; answers whether the call carried a fault.
bool runRawMode(const Options &options);

}  // namespace dfe_convert

#endif
