// dfe-convert: a command-line host of the URL encoding plug-in.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "errors.h"
#include "har_mode.h"
#include "options.h"
#include "raw_mode.h"

namespace {

// These statuses are the ones the help text lists, so a change here needs one there.
constexpr int kExitRan = 0;
constexpr int kExitFaulted = 1;
constexpr int kExitDidNotRun = 2;

// Hands back the status so that main can return it directly; the message goes to stderr, apart
// from converted output.
int fail(const char *message) {
    std::fprintf(stderr, "dfe-convert: %s\n", message);
    return kExitDidNotRun;
}

int run(const std::vector<std::string> &arguments) {
    const dfe_convert::Options options = dfe_convert::parseOptions(arguments);
    // Help is tested before version, so it wins when both are given.
    if (options.help) {
        std::fputs(dfe_convert::helpText(), stdout);
        return kExitRan;
    }
    if (options.version) {
        std::fputs("dfe-convert " DFE_VERSION "\n", stdout);
        return kExitRan;
    }
    const bool faulted = options.mode == dfe_convert::Mode::Raw
                             ? dfe_convert::runRawMode(options)
                             : dfe_convert::runHarMode(options);
    // A fault changes the status only under --strict; otherwise a run with faults still ends with
    // 0.
    return options.strict && faulted ? kExitFaulted : kExitRan;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &error) {
        // Bad usage, unreadable input, a plug-in that does not load: one line.
        return fail(error.what());
    } catch (...) {
        // Reached for a thrown object not derived from std::exception, which would otherwise end
        // the program through std::terminate.
        return fail("unexpected error");
    }
}
