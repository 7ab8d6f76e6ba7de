// What the command line asks for.
#ifndef DFE_CONVERT_OPTIONS_H
#define DFE_CONVERT_OPTIONS_H

#include <string>
#include <vector>

#include "exchange.h"

namespace dfe_convert {

enum class Mode { Raw, Har };
enum class Direction { Decode, Encode };
enum class ReportPolicy { Faults, All, None };

struct Options {
    bool help = false;
    bool version = false;
    Mode mode = Mode::Raw;
    Direction direction = Direction::Decode;
    std::string inputPath = "-";  // "-" is stdin
    const BufferField *rawField = &kBufferFields[kDefaultRawField];
    std::string pluginPath;  // empty: the plug-in beside the program
    std::string configurationDir;
    std::string settingsFile;
    ReportPolicy reportPolicy = ReportPolicy::Faults;
    bool strict = false;
};

// Throws UsageError for anything it does not understand.
Options parseOptions(const std::vector<std::string> &arguments);

const char *helpText();

}  // namespace dfe_convert

#endif
