// har mode: every entry of a HAR file converted, in the format asked for.
#ifndef DFE_CONVERT_HAR_MODE_H
#define DFE_CONVERT_HAR_MODE_H

#include "plugin/host_session.h"
#include "io/input_bytes.h"
#include "cli/options.h"
#include "io/output_file.h"
#include "basics/run_summary.h"

namespace dfe_convert {

// Throws InputError for input it cannot read, OutputError for output it
// cannot write.
RunSummary runHarMode(const Options &options, const HostSession &session, const InputBytes &input,
                      Output &output);

}  // namespace dfe_convert

#endif
