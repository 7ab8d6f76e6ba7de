// raw mode: the bytes of a file or of stdin converted as one field.
#ifndef DFE_CONVERT_RAW_MODE_H
#define DFE_CONVERT_RAW_MODE_H

#include <cstdint>

#include "host_session.h"
#include "input_bytes.h"
#include "options.h"
#include "output_file.h"

namespace dfe_convert {

// Answers the call result.
int32_t runRawMode(const Options &options, const HostSession &session, const InputBytes &input,
                   Output &output);

}  // namespace dfe_convert

#endif
