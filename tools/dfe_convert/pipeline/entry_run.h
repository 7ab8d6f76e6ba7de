// An entry run: every entry of one input or of many, converted on several
// threads across inputs and entries and written in input order, in the
// format asked for.
#ifndef DFE_CONVERT_ENTRY_RUN_H
#define DFE_CONVERT_ENTRY_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "basics/run_summary.h"
#include "io/input_bytes.h"
#include "io/output_file.h"
#include "pipeline/entry_selection.h"
#include "plugin/host_session.h"
#include "reading/input_format.h"
#include "writing/output_format.h"

namespace dfe_convert {

struct EntryRunSettings {
    const InputFormat *input = kInputFormats[0];
    const OutputFormat *format = kOutputFormats[0];
    unsigned jobs = 0;         // 0: one per processor, at most 8
    int32_t strictFaults = 0;  // 0: not strict
    EntrySelection selection;
};

struct RunInput {
    std::string path;        // "-": stdin
    std::string outputPath;  // its own output file; empty: the run's output
};

struct EntryRunResult {
    RunSummary summary;
    std::size_t failedInputs = 0;  // each named in one line on stderr
};

// `outputPath` is the run's output for the inputs without one of their own
// (empty: stdout). With one input, an input that cannot be read or is
// malformed throws InputError; with several, it is one line on stderr and
// the others still convert. Output that cannot be written throws
// OutputError.
EntryRunResult runEntries(const EntryRunSettings &settings, const HostSession &session,
                          const std::vector<RunInput> &inputs, const std::string &outputPath);
// One input already read, written to `output`, which the caller finishes.
RunSummary runEntries(const EntryRunSettings &settings, const HostSession &session, const InputBytes &input,
                      Output &output);

}  // namespace dfe_convert

#endif
