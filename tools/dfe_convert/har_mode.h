// HAR mode: every entry of a HAR file as one entity, and a JSON document of
// what the plug-in made of them.
#ifndef DFE_CONVERT_HAR_MODE_H
#define DFE_CONVERT_HAR_MODE_H

#include "options.h"

namespace dfe_convert {

// Writes the document to stdout; answers whether any call carried a fault.
bool runHarMode(const Options &options);

}  // namespace dfe_convert

#endif
