/*
 * Turns the argument list into an Options value or throws UsageError. parseOptions walks the
 * arguments once, applying options through a rule table as it meets them and setting the other
 * arguments aside. Only after the walk are the mode and file read and the options checked against
 * each other, so options may stand before, between or after them.
 */
#include "options.h"

#include <cstddef>

#include "errors.h"

namespace dfe_convert {
namespace {

// One string made of joined literals. The option names and defaults are repeated here by hand, so
// a change to kOptionRules or to the Options defaults needs a matching change in this text.
const char kHelp[] =
    "Usage: dfe-convert [OPTIONS] raw [FILE]\n"
    "       dfe-convert [OPTIONS] har FILE\n"
    "\n"
    "Loads the URL encoding plug-in as a host application does and converts\n"
    "HTTP traffic with it.\n"
    "\n"
    "Modes:\n"
    "  raw [FILE]   convert the bytes of FILE (default: stdin, also '-') as one\n"
    "               field; the converted bytes go to stdout unchanged, the call\n"
    "               result to stderr by name\n"
    "  har FILE     convert every entry of a HAR 1.2 file ('-': stdin) and write\n"
    "               a JSON document of the converted fields to stdout\n"
    "\n"
    "Options:\n"
    "  --decode             decode from URL encoding with convertTo (default)\n"
    "  --encode             encode into URL encoding with convertFrom\n"
    "  --field NAME         raw mode: the field the bytes go into: requestBody,\n"
    "                       responseBody, searchPath, buffer (default),\n"
    "                       requestHeadersBlock, responseHeadersBlock\n"
    "  --report POLICY      which field results the plug-in writes a failure\n"
    "                       report for: faults (default: any fault but an empty\n"
    "                       field), all, none\n"
    "  --strict             exit with 1 when a call result carries a fault other\n"
    "                       than an empty field\n"
    "  --plugin PATH        the plug-in to load (default: the one installed or\n"
    "                       built beside this program)\n"
    "  --config-dir DIR     the configuration directory handed to the plug-in\n"
    "  --settings FILE      the settings file it loads from\n"
    "                       DIR/extensions/Settings/FILE (needs --config-dir)\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n"
    "\n"
    "The plug-in's log lines go to stderr as \"[level N] MODULE: TEXT\".\n"
    "Bytes that are not UTF-8 appear in the JSON document as {\"base64\": ...}.\n"
    "\n"
    "Exit status: 0 when it ran, 1 with --strict when a call carried a fault,\n"
    "2 for bad usage, unreadable or malformed input, or a plug-in that does\n"
    "not load.\n";

// Matches the exact lower-case spelling; "RAW" is refused.
Mode modeNamed(const std::string &name) {
    if (name == "raw") return Mode::Raw;
    if (name == "har") return Mode::Har;
    throw UsageError("unknown mode '" + name + "' (raw or har)");
}

ReportPolicy policyNamed(const std::string &name) {
    if (name == "faults") return ReportPolicy::Faults;
    if (name == "all") return ReportPolicy::All;
    if (name == "none") return ReportPolicy::None;
    throw UsageError("unknown report policy '" + name + "' (faults, all or none)");
}

// Throws instead of passing on null, so --field can only store a field that was found.
const BufferField *fieldNamed(const std::string &name) {
    const BufferField *field = findBufferField(name);
    if (field == nullptr) throw UsageError("unknown field '" + name + "' (see --help)");
    return field;
}

// One row of the option table. takesValue tells parseLongOption whether to look for a value; apply
// receives an empty string when there is none. As apply is a plain function pointer, its lambdas
// cannot capture anything.
struct OptionRule {
    const char *name;
    bool takesValue;
    void (*apply)(Options &options, const std::string &value);
};

// Applying a rule overwrites the member, so the last use wins: "--encode --decode" decodes. Row
// order does not matter because names are matched whole. The short form -h is handled in
// parseOptions, not here.
const OptionRule kOptionRules[] = {
    {"--help", false, [](Options &o, const std::string &) { o.help = true; }},
    {"--version", false, [](Options &o, const std::string &) { o.version = true; }},
    {"--decode", false, [](Options &o, const std::string &) { o.direction = Direction::Decode; }},
    {"--encode", false, [](Options &o, const std::string &) { o.direction = Direction::Encode; }},
    {"--strict", false, [](Options &o, const std::string &) { o.strict = true; }},
    {"--field", true, [](Options &o, const std::string &v) { o.rawField = fieldNamed(v); }},
    {"--report", true, [](Options &o, const std::string &v) { o.reportPolicy = policyNamed(v); }},
    {"--plugin", true, [](Options &o, const std::string &v) { o.pluginPath = v; }},
    {"--config-dir", true, [](Options &o, const std::string &v) { o.configurationDir = v; }},
    {"--settings", true, [](Options &o, const std::string &v) { o.settingsFile = v; }},
};

// Abbreviations are not accepted: "--enc" throws. The returned reference points into the static
// table and stays valid.
const OptionRule &optionNamed(const std::string &name) {
    for (const OptionRule &rule : kOptionRules)
        if (name == rule.name) return rule;
    throw UsageError("unknown option '" + name + "' (see --help)");
}

// Applies the option at arguments[i], as "--name", "--name value" or
// "--name=value"; answers the index of the last argument it used.
std::size_t parseLongOption(Options &options, const std::vector<std::string> &arguments,
                            std::size_t i) {
    const std::string &argument = arguments[i];
    // The first '=' splits name from value, so "--report=all" splits at 8 into "--report" and
    // "all", and a value may hold further '=' signs. Without one, npos makes substr take the whole
    // argument as the name.
    const std::size_t equals = argument.find('=');
    const OptionRule &rule = optionNamed(argument.substr(0, equals));
    const bool valueAttached = equals != std::string::npos;
    if (!rule.takesValue) {
        // Even an empty attached value is refused, so "--strict=" throws.
        if (valueAttached) throw UsageError(std::string("option '") + rule.name + "' takes no value");
        rule.apply(options, std::string());
        return i;
    }
    if (valueAttached) {
        // "--plugin=" counts as having a value, the empty string, and does not take the next
        // argument.
        rule.apply(options, argument.substr(equals + 1));
        return i;
    }
    // Must come before the read of arguments[i + 1], which would otherwise pass the end.
    if (i + 1 == arguments.size())
        throw UsageError(std::string("option '") + rule.name + "' needs a value");
    // The next argument is taken as it stands, even when it starts with a dash: "--plugin
    // --strict" makes "--strict" the path.
    rule.apply(options, arguments[i + 1]);
    return i + 1;
}

void applyPositionals(Options &options, const std::vector<std::string> &positionals) {
    if (positionals.empty()) throw UsageError("no mode given (raw or har; see --help)");
    // The mode is read before the count is checked, so an unknown mode is reported ahead of
    // surplus arguments.
    options.mode = modeNamed(positionals[0]);
    if (positionals.size() > 2)
        throw UsageError("too many arguments: '" + positionals[2] + "' (see --help)");
    // Raw mode without a file keeps the default "-", stdin. Har mode wants the file spelled out,
    // though "-" will do.
    if (positionals.size() == 2) options.inputPath = positionals[1];
    else if (options.mode == Mode::Har) throw UsageError("har mode needs a FILE (see --help)");
}

}  // namespace

Options parseOptions(const std::vector<std::string> &arguments) {
    Options options;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    // parseLongOption may move i onto a value it used; the loop's own step then goes past it.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // The order of these tests matters: a lone "-" means stdin and must not be taken for an
        // option, and the empty check guards argument[0]. After "--" everything is positional, so
        // "raw -- --odd" reads a file named "--odd".
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-')
            positionals.push_back(argument);
        else if (argument == "--") optionsEnded = true;
        else if (argument == "-h") options.help = true;
        else if (argument.compare(0, 2, "--") == 0) i = parseLongOption(options, arguments, i);
        else throw UsageError("unknown option '" + argument + "' (see --help)");
    }
    // Leaves before the mode is required, so "--help" works alone. Unknown options have already
    // thrown in the loop.
    if (options.help || options.version) return options;
    applyPositionals(options, positionals);
    // Checked after the loop so that --settings may come before --config-dir.
    if (!options.settingsFile.empty() && options.configurationDir.empty())
        throw UsageError("--settings needs --config-dir");
    return options;
}

// The text has static storage, so the caller must not free it.
const char *helpText() { return kHelp; }

}  // namespace dfe_convert
