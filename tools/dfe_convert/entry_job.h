// The work on one entry, done on a worker thread: parse its text, read it,
// convert it and write its part of the output.
#ifndef DFE_CONVERT_ENTRY_JOB_H
#define DFE_CONVERT_ENTRY_JOB_H

#include <exception>
#include <string>
#include <vector>

#include "har_entry.h"
#include "host_session.h"
#include "options.h"
#include "run_summary.h"

namespace dfe_convert {

struct EntryJobResult {
    std::string text;  // the entry's output, without separators
    RunSummary summary;
    std::vector<std::string> warnings;  // whole lines
    std::exception_ptr error;
};

struct EntryJobSettings {
    const HostSession *session;
    Format format;
    int depth;  // of the entry in the output document
    const class InputBytes *input;
};

EntryJobResult runEntryJob(const EntryJobSettings &settings, const EntryPlace &place,
                           std::string_view json);

}  // namespace dfe_convert

#endif
