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
#include "pipeline/har_mode.h"
#include "plugin/host_session.h"
#include "io/input_bytes.h"
#include "cli/options.h"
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
    refuseOutputOverInput(options.outputPath, options.inputPath);
    shareMallocArenaUnderAddressLimit();
    // The plug-in is loaded and checked before any input is read.
    const HostSession session(hostSettingsOf(options));
    const uint64_t limit = options.mode == Mode::Raw ? rawInputLimit(options.exact) : UINT64_MAX;
    const InputBytes input(options.inputPath, limit, options.mode == Mode::Har);
    Output output(options.outputPath);
    int32_t faults = 0;
    bool editsLost = false;
    if (options.mode == Mode::Raw) {
        const RawRun raw = runRawMode(*options.rawField, options.exact, session, input, output);
        if (!raw.converted) return kExitFaulted;
        faults = raw.result;
    } else {
        const RunSummary summary = runHarMode(harRunSettingsOf(options), session, input, output);
        output.finish();
        faults = summary.faultsSeen;
        editsLost = summary.editsNotCarried != 0;
        if (options.summary || isatty(STDERR_FILENO) == 1)
            std::fprintf(stderr, "dfe-convert: %s\n", summary.line().c_str());
        if (!summary.strictFailure.empty())
            std::fprintf(stderr, "dfe-convert: --strict: %s\n", printable(summary.strictFailure).c_str());
    }
    const bool strict = options.strictFaults != 0;
    return carriesAnyOf(faults, options.strictFaults) || (strict && editsLost) ? kExitFaulted : kExitRan;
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
