// The work on one entry, done on a worker thread: parse its text, read it,
// convert it and write its part of the output.
#ifndef DFE_CONVERT_ENTRY_JOB_H
#define DFE_CONVERT_ENTRY_JOB_H

#include <exception>
#include <string>
#include <vector>

#include "basics/run_summary.h"
#include "pipeline/entry_selection.h"
#include "plugin/host_session.h"
#include "reading/har_entry.h"
#include "reading/input_format.h"
#include "writing/output_format.h"

namespace dfe_convert {

struct EntryJobResult {
    bool leftOut = false;      // --match does not select it: nothing is written
    std::size_t textSize = 0;  // of the entry's output, without separators
    std::string url;           // as recorded, for messages
    RunSummary summary;
    std::vector<std::string> warnings;  // whole lines
    std::vector<std::string> logLines;  // what the plug-in logged, line feeds included
    std::exception_ptr error;
};

struct EntryJobSettings {
    const HostSession *session;
    const InputFormat *reader;
    const OutputFormat *format;
    const InputBytes *input;
    const EntrySelection *selection;
    bool namesSource;  // the output says which input each entry is of
};

// Appends the entry's output to `text`.
EntryJobResult runEntryJob(const EntryJobSettings &settings, const EntryPlace &place,
                           std::string_view json, std::string &text);

}  // namespace dfe_convert

#endif
