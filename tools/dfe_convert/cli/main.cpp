// dfe-convert: a command-line host of the URL encoding plug-in.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "basics/errors.h"
#include "plugin/host_session.h"
#include "io/input_bytes.h"
#include "cli/input_list.h"
#include "cli/options.h"
#include "pipeline/entry_run.h"
#include "io/output_file.h"
#include "text/printable.h"
#include "pipeline/raw_mode.h"
#include "basics/result_names.h"

namespace {

using namespace dfe_convert;

constexpr int kExitRan = 0;
constexpr int kExitFaulted = 1;
constexpr int kExitDidNotRun = 2;

int fail(const std::string &message) {
    std::fprintf(stderr, "dfe-convert: %s\n", printable(message).c_str());
    return kExitDidNotRun;
}

// Under a limit on the address space, every worker thread's own malloc arena
// reserves 64 MiB it may not get, and the C library then tries again on each
// allocation, which slows a run to a crawl. One shared arena avoids that.
void shareMallocArenaUnderAddressLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
}

int run(const std::vector<std::string> &arguments) {
    const Options options = parseOptions(arguments);
    if (options.help || options.version) {
        std::string text = options.help ? helpText() : "dfe-convert " DFE_VERSION "\n";
        Output out("");
        out.write(text);
        out.finish();
        return kExitRan;
    }
    if (options.outputPath.empty()) checkStdoutOpen();
    if (options.mode == Mode::Raw) refuseOutputOverInput(options.outputPath, options.inputPaths[0]);
    const std::vector<RunInput> inputs =
        options.mode == Mode::Entries
            ? listInputs({options.inputPaths, options.recursive, options.input, options.format, options.outputPath})
            : std::vector<RunInput>();
    shareMallocArenaUnderAddressLimit();
    // The plug-in is loaded and checked before any input is read.
    const HostSession session(hostSettingsOf(options));
    if (options.mode == Mode::Raw) {
        const InputBytes input(options.inputPaths[0], rawInputLimit(options.exact));
        Output output(options.outputPath);
        const RawRun raw = runRawMode(*options.rawField, options.exact, session, input, output);
        if (!raw.converted) return kExitFaulted;
        return carriesAnyOf(raw.result, options.strictFaults) ? kExitFaulted : kExitRan;
    }
    const bool toDirectory = !inputs.empty() && !inputs[0].outputPath.empty();
    if (toDirectory) makeOutputDirectories(inputs);
    const EntryRunResult run =
        runEntries(entryRunSettingsOf(options), session, inputs, toDirectory ? std::string() : options.outputPath);
    const RunSummary &summary = run.summary;
    if (options.summary || isatty(STDERR_FILENO) == 1)
        std::fprintf(stderr, "dfe-convert: %s\n", summary.line(session.decoding()).c_str());
    if (!summary.strictFailure.empty())
        std::fprintf(stderr, "dfe-convert: --strict: %s\n", printable(summary.strictFailure).c_str());
    if (run.failedInputs != 0) return kExitDidNotRun;
    const bool strict = options.strictFaults != 0;
    return carriesAnyOf(summary.faultsSeen, options.strictFaults) || (strict && summary.editsNotCarried != 0)
               ? kExitFaulted
               : kExitRan;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc &) {
        return fail("out of memory");
    } catch (const std::exception &error) {
        // Bad usage, unreadable input, a plug-in that does not load, output
        // that cannot be written: one line.
        return fail(error.what());
    } catch (...) {
        return fail("unexpected error");
    }
}
