// What the command line asks for.
#ifndef DFE_CONVERT_OPTIONS_H
#define DFE_CONVERT_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "pipeline/entry_run.h"
#include "reading/input_format.h"
#include "plugin/host_session.h"
#include "writing/output_format.h"

namespace dfe_convert {

// raw: one field; entries: every entry of inputs of one format.
enum class Mode { Raw, Entries };

// The faults --strict counts when it names none: those that mean data was
// lost or a call broke. A list given replaces them.
constexpr int32_t kDefaultStrictFaults = 4 | 8 | 16 | 32;

struct Options {
    bool help = false;
    bool version = false;
    Mode mode = Mode::Raw;
    Direction direction = Direction::Decode;
    const InputFormat *input = nullptr;  // entries mode: the format read
    std::vector<std::string> inputPaths;  // "-" is stdin
    bool recursive = false;               // into the subdirectories of a directory
    const BufferField *rawField = &kBufferFields[kDefaultRawField];
    bool exact = false;  // raw mode: a trailing line feed is part of the value
    const OutputFormat *format = kOutputFormats[0];
    std::string outputPath;  // empty: stdout
    std::string pluginPath;  // empty: the plug-in beside the program
    std::string configurationDir;
    std::string settingsFile;
    ReportPolicy reportPolicy = ReportPolicy::None;
    bool verbose = false;
    bool summary = false;
    int32_t strictFaults = 0;  // 0: not strict
    unsigned jobs = 0;         // 0: one per processor, at most 8
    EntrySelection selection;
    // The options given that only some modes read, as spelled, in order.
    std::vector<std::string> modeOptionsGiven;
};

// The parts of the options each room is set up with.
HostSettings hostSettingsOf(const Options &options);
EntryRunSettings entryRunSettingsOf(const Options &options);

// Throws UsageError for anything it does not understand.
Options parseOptions(const std::vector<std::string> &arguments);

const std::string &helpText();

}  // namespace dfe_convert

#endif
