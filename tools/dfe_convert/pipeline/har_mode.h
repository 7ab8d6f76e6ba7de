// har mode: every entry of a HAR file converted, in the format asked for.
#ifndef DFE_CONVERT_HAR_MODE_H
#define DFE_CONVERT_HAR_MODE_H

#include "plugin/host_session.h"
#include "io/input_bytes.h"
#include "writing/output_format.h"
#include "io/output_file.h"
#include "basics/run_summary.h"

namespace dfe_convert {

// Throws InputError for input it cannot read, OutputError for output it
// cannot write.
// What a har run is asked for.
struct HarRunSettings {
    const OutputFormat *format = kOutputFormats[0];
    unsigned jobs = 0;         // 0: one per processor, at most 8
    int32_t strictFaults = 0;  // 0: not strict
};

RunSummary runHarMode(const HarRunSettings &settings, const HostSession &session, const InputBytes &input,
                      Output &output);

}  // namespace dfe_convert

#endif
