/*
 * Turns the program's argument list into one filled Options value, and supplies the help text and
 * the settings derived from those options. Arguments are read once from left to right: an option
 * takes effect the moment it is met, through a table of rules, while plain words are collected.
 * The mode is the first plain word and may come after the options, so whether an option fits the
 * mode is checked after the loop. Bad input leaves as a thrown UsageError, so a caller gets no
 * half-filled Options.
 */
#include "cli/options.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "basics/errors.h"

namespace dfe_convert {
namespace {

// The words between @ signs are markers that helpText replaces with lines built from the format
// tables. Each marker stands without a line feed of its own, because the generated lines end with
// one. A marker has to stay in the text: replacing at a position that was not found throws
// std::out_of_range.
const char kHelpTemplate[] =
    "Usage: dfe-convert [OPTIONS] raw [FILE]\n"
    "@USAGE@"
    "\n"
    "Loads the URL encoding plug-in as a host application does and converts\n"
    "HTTP traffic with it.\n"
    "\n"
    "Modes:\n"
    "  raw [FILE]    convert the bytes of FILE (default: stdin) as one field;\n"
    "                the converted bytes go to stdout unchanged, the call\n"
    "                result to stderr by name\n"
    "@MODES@"
    "\n"
    "In every mode a FILE of '-' is stdin. In har and http modes a FILE may be\n"
    "a directory (the files in it named as the mode reads them); in each entry\n"
    "every header, cookie and body, and every query and form parameter is\n"
    "converted one by one.\n"
    "\n"
    "Each option says its default and the modes that read it; an option given\n"
    "in a mode that does not read it is bad usage.\n"
    "\n"
    "Options:\n"
    "  --decode             decode from URL encoding with convertTo\n"
    "                       (the default; all modes)\n"
    "  --encode             encode into URL encoding with convertFrom\n"
    "                       (default: --decode; all modes)\n"
    "  --format FORMAT      what is written (default: report; har and http\n"
    "                       modes), one of:\n"
    "@FORMATS@"
    "  -o, --output FILE    write to FILE (default: stdout; all modes); it\n"
    "                       appears only when the run succeeds; through a link,\n"
    "                       the file the link names is written; a directory:\n"
    "                       one file per input there (needed by har and html\n"
    "                       for several)\n"
    "  -r, --recursive      read the subdirectories of a directory too\n"
    "                       (default: off; har and http modes)\n"
    "  --entries LIST       convert only the entries of these indexes, as the\n"
    "                       report numbers them from 0 (3,5-9) (default: every\n"
    "                       entry; har and http modes)\n"
    "  --match TEXT         convert only the entries whose URL or a query or\n"
    "                       form parameter's name or value holds TEXT, as\n"
    "                       recorded or converted (default: every entry; har\n"
    "                       and http modes)\n"
    "  --field NAME         the field the bytes go into: requestBody,\n"
    "                       responseBody, searchPath, buffer,\n"
    "                       requestHeadersBlock, responseHeadersBlock\n"
    "                       (default: buffer; raw mode)\n"
    "  --exact              every byte is the value; without it one trailing\n"
    "                       line feed (LF or CR LF) is not part of it\n"
    "                       (default: off; raw mode)\n"
    "  --report POLICY      which field results the plug-in writes a failure\n"
    "                       report for on stderr: none, faults (any fault but\n"
    "                       an empty field), all (default: none; all modes)\n"
    "  --verbose            show the plug-in's trace lines ([level 4]) on\n"
    "                       stderr too; of the conversions the plug-in traces\n"
    "                       encoding (convertFrom) only, so a decode shows\n"
    "                       none (default: off, error lines only; all modes)\n"
    "  --summary            end with a summary line on stderr even when it is\n"
    "                       not a terminal (default: on a terminal only; har\n"
    "                       and http modes)\n"
    "  --strict[=N,N,...]   exit with 1 when a call result carries a counted\n"
    "                       fault, or an edit of a decoded HAR cannot reach\n"
    "                       the request (default: off; all modes); counted\n"
    "                       are 4, 8, 16, 32 (data lost or a call broken), or\n"
    "                       exactly the numbers N listed, which replace that\n"
    "                       set: any of 1, 4, 8, 16, 32, 256 (128, an empty\n"
    "                       field, is on nearly every call; 2, 64 and 512 the\n"
    "                       plug-in never returns)\n"
    "  --jobs N             convert on N threads, 1 to 256 (default: one per\n"
    "                       processor, at most 8; har and http modes)\n"
    "  --plugin FILE        the plug-in to load: a path; a name without '/' is\n"
    "                       the file of that name in the current directory\n"
    "                       when there is one, else the dynamic loader's\n"
    "                       search for it (default: the one installed or built\n"
    "                       beside this program; all modes)\n"
    "  --config-dir DIR     the configuration directory handed to the plug-in\n"
    "                       (default: none; all modes)\n"
    "  --settings FILE      the settings file it loads from\n"
    "                       DIR/extensions/Settings/FILE; needs --config-dir\n"
    "                       (default: none; all modes)\n"
    "  --version            show the version and exit\n"
    "  -h, --help           show this text and exit\n"
    "\n"
    "The plug-in's log lines go to stderr as \"[level N] MODULE: TEXT\".\n"
    "Bytes that are not UTF-8 appear in a report as {\"base64\": ...}.\n"
    "\n"
    "Exit status:\n"
    "  0   it ran\n"
    "  1   raw mode's field did not convert; or, with --strict, a call carried\n"
    "      a counted fault or an edit was not carried into the request\n"
    "  2   bad usage, unreadable or malformed input (of several inputs, the\n"
    "      others still convert), a plug-in that does not load, output that\n"
    "      cannot be written, or out of memory\n";

// "raw, har or http"
std::string modeNames() {
    std::string names = "raw";
    // With two formats this adds ", har" and then " or http". A sole format would be the last one
    // at once and give "raw or har".
    for (std::size_t i = 0; i < kInputFormatCount; ++i)
        names += std::string(i + 1 == kInputFormatCount ? " or " : ", ") + kInputFormats[i]->name;
    return names;
}

// "har and http": the modes of entries.
std::string entryModeNames() {
    std::string names;
    // The first name is tested for before the last, so a sole format gets no " and " in front of
    // it.
    for (std::size_t i = 0; i < kInputFormatCount; ++i)
        names += std::string(i == 0 ? "" : i + 1 == kInputFormatCount ? " and " : ", ") + kInputFormats[i]->name;
    return names;
}

// For raw it leaves the defaults alone: mode is already Raw and input stays null. For another name
// it sets input first and switches to Entries only once the lookup has succeeded, so Entries mode
// implies a non-null input, which the later checks dereference.
void applyMode(Options &options, const std::string &name) {
    if (name == "raw") return;
    options.input = findInputFormat(name);
    if (options.input == nullptr) throw UsageError("unknown mode '" + name + "' (" + modeNames() + ")");
    options.mode = Mode::Entries;
}

// The comparison is exact and case matters. A name outside the three throws instead of falling
// back to the default policy.
ReportPolicy policyNamed(const std::string &name) {
    if (name == "faults") return ReportPolicy::Faults;
    if (name == "all") return ReportPolicy::All;
    if (name == "none") return ReportPolicy::None;
    throw UsageError("unknown report policy '" + name + "' (none, faults or all)");
}

// The error message takes its list of names from outputFormatNames, so a new format needs no
// change here.
const OutputFormat *formatNamed(const std::string &name) {
    const OutputFormat *format = findOutputFormat(name);
    if (format == nullptr) throw UsageError("unknown format '" + name + "' (" + outputFormatNames() + ")");
    return format;
}

// Each help text wrapped under its name, the name at `nameIndent`.
std::string helpLines(const char *name, std::string_view help, std::size_t nameIndent, std::size_t indent) {
    // The widest line, in characters and without the line feed, unless a single word is too long
    // to fit.
    constexpr std::size_t kWidth = 78;
    std::string lines;
    std::string line = std::string(nameIndent, ' ') + name;
    // Pads the name out to the help column, or by one space when the name already reaches it. With
    // a name indent of 25 and a column of 34, an 8-letter name ends at 33 and gets one space,
    // while a 9-letter name ends at 34 and pushes its first help line to column 35.
    line.resize(std::max(indent, line.size() + 1), ' ');
    // Each round removes at least one character of the help, so the loop ends. An empty help text
    // gives no line at all, not even the name.
    while (!help.empty()) {
        std::size_t cut = help.size();
        // Looks for the last space that keeps the line within the width. After a 34-column indent
        // the search starts at position 44, so up to 44 characters of text go before the break and
        // the line is at most 78 wide.
        if (line.size() + help.size() > kWidth) cut = help.rfind(' ', kWidth - line.size());
        // No usable space within the room means that the next word is too long for it. The break
        // then moves to the first space after that word, which runs past the width rather than
        // being split.
        if (cut == std::string_view::npos || cut == 0) cut = help.find(' ');
        if (cut == std::string_view::npos) cut = help.size();
        lines += line + std::string(help.substr(0, cut)) + "\n";
        // Drops the space at the break together with the text, so the next line does not begin
        // with it. On the last piece there is no such space, and the minimum keeps the removal
        // within the view.
        help.remove_prefix(std::min(help.size(), cut + 1));
        line.assign(indent, ' ');
    }
    return lines;
}

// The columns 25 and 34 set the format names two columns deeper than the description of --format
// in the template, which begins at column 23.
std::string formatLines() {
    std::string lines;
    for (std::size_t i = 0; i < kOutputFormatCount; ++i)
        lines += helpLines(kOutputFormats[i]->name, kOutputFormats[i]->help, 25, 34);
    return lines;
}

// The columns 2 and 16 match the hand-written raw entry in the template: "http FILE..." ends at
// column 14 and is padded to 16, where the text for raw begins too.
std::string modeLines() {
    std::string lines;
    for (std::size_t i = 0; i < kInputFormatCount; ++i)
        lines += helpLines((kInputFormats[i]->name + std::string(" FILE...")).c_str(), kInputFormats[i]->help, 2, 16);
    return lines;
}

// The lead-in "  or:  " is seven characters wide, like "Usage: ", so the commands line up under
// the first usage line.
std::string usageLines() {
    std::string lines;
    for (std::size_t i = 0; i < kInputFormatCount; ++i)
        lines += std::string("  or:  dfe-convert [OPTIONS] ") + kInputFormats[i]->name + " FILE...\n";
    return lines;
}

// Answers a pointer to the field's description, which Options keeps in place of the name, so a bad
// name is reported during parsing and not when the conversion starts.
const BufferField *fieldNamed(const std::string &name) {
    const BufferField *field = findBufferField(name);
    if (field == nullptr) throw UsageError("unknown field '" + name + "' (see --help)");
    return field;
}

// Fault bits --strict refuses to count: no run could fail on them, or
// nearly every run would.
struct UncountedFault {
    long fault;
    // Spliced into the error message after a colon, so it has to read as the end of that sentence.
    const char *why;
};

constexpr UncountedFault kUncountedFaults[] = {
    {2, "the plug-in never returns it"},
    {64, "the plug-in never returns it"},
    {128, "it is an empty field, on nearly every call"},
    {512, "the plug-in never returns it"},
};

// Expects a value already known to be a single bit from 1 to 512. Of those ten values the table
// takes out four, which leaves the six that the message lists; a change to the table has to be
// carried into that list by hand.
void refuseUncountedFault(long value) {
    for (const UncountedFault &uncounted : kUncountedFaults)
        if (uncounted.fault == value)
            throw UsageError("--strict: " + std::to_string(value) + " cannot fail a run: " + uncounted.why +
                             " (1, 4, 8, 16, 32 or 256)");
}

// "4,8,16": fault numbers, each one bit of the fault range.
int32_t faultsNamed(const std::string &list) {
    int32_t faults = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // Without a further comma the length becomes a huge number, which substr cuts down to the
        // rest of the text. The start is at most the length of the list, so a trailing comma as in
        // "4," gives an empty piece here, refused below, and not an exception from substr.
        const std::string number = list.substr(start, comma - start);
        char *end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        // A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8, so
        // 12 is refused. Testing for a positive value first matters because 0 would pass the bit
        // test. A number too large for long comes back from strtol as the largest long and fails
        // the upper limit.
        const bool oneFault = !number.empty() && *end == '\0' && value > 0 && value <= 512 &&
                              (value & (value - 1)) == 0;
        if (!oneFault)
            throw UsageError("--strict: '" + number + "' is not a fault number (1, 2, 4, ... 512)");
        // Comes after the check above, so a malformed number and a valid bit that cannot be
        // counted get different messages.
        refuseUncountedFault(value);
        // "4,8,16" adds up to 28. A number listed twice changes nothing, because its bit is
        // already set.
        faults |= static_cast<int32_t>(value);
        if (comma == std::string::npos) return faults;
        start = comma + 1;
    }
}

// The whole text has to be a number, so "4x" is refused at the 'x'. Zero is refused too: in
// Options it stands for the default of one thread per processor, which is had by leaving the
// option out.
unsigned jobsNamed(const std::string &text) {
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 256)
        throw UsageError("--jobs: '" + text + "' is not a number of threads (1 to 256)");
    return static_cast<unsigned>(value);
}

// An OptionalValue is accepted only when attached with '='. A Value may be attached or be the next
// argument.
enum class Takes { Nothing, Value, OptionalValue };

// The modes that read an option; in another it is refused.
enum class ReadIn { AllModes, RawMode, EntryModes };

struct OptionRule {
    const char *name;
    Takes takes;
    // A plain function pointer, so the lambdas in the table cannot capture anything and reach the
    // options through the parameter. The value is an empty string when the option was given
    // without one.
    void (*apply)(Options &options, const std::string &value);
    ReadIn readIn = ReadIn::AllModes;
};

// Names are matched whole, so abbreviations are not accepted and the order of the rows does not
// matter. Most rows overwrite a field, so of contradicting options the last one wins: "--decode
// --encode" encodes. A row without a ReadIn is accepted in every mode.
const OptionRule kOptionRules[] = {
    {"--help", Takes::Nothing, [](Options &o, const std::string &) { o.help = true; }},
    {"--version", Takes::Nothing, [](Options &o, const std::string &) { o.version = true; }},
    {"--decode", Takes::Nothing, [](Options &o, const std::string &) { o.direction = Direction::Decode; }},
    {"--encode", Takes::Nothing, [](Options &o, const std::string &) { o.direction = Direction::Encode; }},
    {"--verbose", Takes::Nothing, [](Options &o, const std::string &) { o.verbose = true; }},
    {"--summary", Takes::Nothing, [](Options &o, const std::string &) { o.summary = true; }, ReadIn::EntryModes},
    {"--exact", Takes::Nothing, [](Options &o, const std::string &) { o.exact = true; }, ReadIn::RawMode},
    {"--strict", Takes::OptionalValue,
     [](Options &o, const std::string &v) { o.strictFaults = v.empty() ? kDefaultStrictFaults : faultsNamed(v); }},
    {"--field", Takes::Value, [](Options &o, const std::string &v) { o.rawField = fieldNamed(v); }, ReadIn::RawMode},
    {"--format", Takes::Value, [](Options &o, const std::string &v) { o.format = formatNamed(v); },
     ReadIn::EntryModes},
    {"--output", Takes::Value,
     [](Options &o, const std::string &v) {
         // An empty outputPath means stdout, so an empty name, as from an unset shell variable,
         // would otherwise send the result there without a word.
         if (v.empty()) throw UsageError("option '--output' needs a file name");
         o.outputPath = v;
     }},
    {"--report", Takes::Value, [](Options &o, const std::string &v) { o.reportPolicy = policyNamed(v); }},
    {"--jobs", Takes::Value, [](Options &o, const std::string &v) { o.jobs = jobsNamed(v); }, ReadIn::EntryModes},
    {"--plugin", Takes::Value,
     [](Options &o, const std::string &v) {
         // Refused for a similar reason: an empty pluginPath selects the plug-in beside the
         // program.
         if (v.empty()) throw UsageError("option '--plugin' needs a file name");
         o.pluginPath = v;
     }},
    {"--config-dir", Takes::Value, [](Options &o, const std::string &v) { o.configurationDir = v; }},
    {"--settings", Takes::Value, [](Options &o, const std::string &v) { o.settingsFile = v; }},
    {"--recursive", Takes::Nothing, [](Options &o, const std::string &) { o.recursive = true; },
     ReadIn::EntryModes},
    {"--entries", Takes::Value, [](Options &o, const std::string &v) { o.selection.ranges = entryRangesNamed(v); },
     ReadIn::EntryModes},
    {"--match", Takes::Value,
     [](Options &o, const std::string &v) {
         // Every string contains the empty text, so it could not narrow the choice of entries.
         if (v.empty()) throw UsageError("option '--match' needs a text");
         o.selection.match = v;
     },
     ReadIn::EntryModes},
};

// The reference points into the static table and stays valid after the call. Both the parser and
// the later mode check look options up here.
const OptionRule &optionNamed(const std::string &name) {
    for (const OptionRule &rule : kOptionRules)
        if (name == rule.name) return rule;
    throw UsageError("unknown option '" + name + "' (see --help)");
}

// Keeps `spelled` for the mode check when the option is not read in every mode.
void noteGiven(Options &options, const std::string &spelled, const OptionRule &rule) {
    // The mode may not be known yet at this point, so the name is only recorded, and
    // checkModeOptions decides once all arguments are read.
    if (rule.readIn != ReadIn::AllModes) options.modeOptionsGiven.push_back(spelled);
}

// Applies the option at arguments[i], as "--name", "--name value" or
// "--name=value"; answers the index of the last argument it used.
std::size_t parseLongOption(Options &options, const std::vector<std::string> &arguments,
                            std::size_t i) {
    const std::string &argument = arguments[i];
    // Splits at the first '=', so "--match=a=b" has the value "a=b". Without one, find answers
    // npos and the substr below takes the whole argument as the name.
    const std::size_t equals = argument.find('=');
    const OptionRule &rule = optionNamed(argument.substr(0, equals));
    noteGiven(options, rule.name, rule);
    const bool valueAttached = equals != std::string::npos;
    if (rule.takes == Takes::Nothing) {
        if (valueAttached) throw UsageError(std::string("option '") + rule.name + "' takes no value");
        rule.apply(options, std::string());
        return i;
    }
    if (valueAttached) {
        const std::string value = argument.substr(equals + 1);
        // The rule's function reads an empty value as "none given", so "--strict=" would quietly
        // select the default faults if it were let through.
        if (rule.takes == Takes::OptionalValue && value.empty())
            throw UsageError(std::string("option '") + rule.name + "' needs a value after '='");
        rule.apply(options, value);
        return i;
    }
    // The next argument is left alone, so in "--strict raw data.bin" the word raw is still the
    // mode and not a list of faults.
    if (rule.takes == Takes::OptionalValue) {
        rule.apply(options, std::string());
        return i;
    }
    if (i + 1 == arguments.size())
        throw UsageError(std::string("option '") + rule.name + "' needs a value");
    // The next argument is taken as it stands, even when it begins with '-'. Answering its index
    // makes the caller's loop step over it.
    rule.apply(options, arguments[i + 1]);
    return i + 1;
}

// Shares the rule of --output, including its refusal of an empty name. Nothing is noted for the
// mode check, because that option is read in every mode.
std::size_t parseShortOutput(Options &options, const std::vector<std::string> &arguments,
                             std::size_t i) {
    if (i + 1 == arguments.size()) throw UsageError("option '-o' needs a value");
    optionNamed("--output").apply(options, arguments[i + 1]);
    return i + 1;
}

void applyPositionals(Options &options, const std::vector<std::string> &positionals) {
    if (positionals.empty()) throw UsageError("no mode given (" + modeNames() + "; see --help)");
    applyMode(options, positionals[0]);
    // The empty case has thrown above, so there is a first element to skip: the mode name.
    options.inputPaths.assign(positionals.begin() + 1, positionals.end());
    if (options.mode == Mode::Raw && positionals.size() > 2)
        throw UsageError("too many arguments: '" + positionals[2] + "' (see --help)");
    // Has to come before the next check: once raw mode has its default of stdin, an empty list can
    // only belong to an entries mode, where options.input is set and can be named in the message.
    if (options.mode == Mode::Raw && options.inputPaths.empty()) options.inputPaths.push_back("-");
    if (options.inputPaths.empty())
        throw UsageError(std::string(options.input->name) + " mode needs a FILE (see --help)");
}

// The first option, in the order given, that the mode does not read.
void checkModeOptions(const Options &options) {
    const bool entries = options.mode == Mode::Entries;
    for (const std::string &spelled : options.modeOptionsGiven) {
        // The table has no row for "-r", so its rule is found under the long name, while the
        // message keeps the spelling that was typed.
        const ReadIn readIn = optionNamed(spelled == "-r" ? "--recursive" : spelled).readIn;
        if (entries && readIn == ReadIn::RawMode) throw UsageError(spelled + " is for raw mode only");
        if (!entries && readIn == ReadIn::EntryModes)
            throw UsageError(spelled + " is for " + entryModeNames() + " modes only");
    }
    // The format is compared here and not when --format is read, because the mode may follow it.
    // One side is made a std::string so that the texts are compared and not the two pointers.
    if (entries && options.format->onlyInput != nullptr && options.input->name != std::string(options.format->onlyInput))
        throw UsageError(std::string("--format ") + options.format->name + " writes " + options.format->onlyInput +
                         " input only");
    // Looked at after all arguments are in, so the two options may come in either order.
    if (!options.settingsFile.empty() && options.configurationDir.empty())
        throw UsageError("--settings needs --config-dir");
}

}  // namespace

Options parseOptions(const std::vector<std::string> &arguments) {
    Options options;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // A lone "-" names stdin and counts as a plain word, as does everything after "--", which
        // lets a file name begin with a dash.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-')
            positionals.push_back(argument);
        else if (argument == "--") optionsEnded = true;
        else if (argument == "-h") options.help = true;
        else if (argument == "-o") i = parseShortOutput(options, arguments, i);
        else if (argument == "-r") {
            options.recursive = true;
            options.modeOptionsGiven.push_back(argument);
        }
        else if (argument.compare(0, 2, "--") == 0) i = parseLongOption(options, arguments, i);
        else throw UsageError("unknown option '" + argument + "' (see --help)");
    }
    // Help and version need no mode, so they return before its absence is an error. The loop has
    // still read every argument by then, so an unknown option beside --help throws.
    if (options.help || options.version) return options;
    // Sets the mode and input that checkModeOptions reads, so the two calls cannot be swapped.
    applyPositionals(options, positionals);
    checkModeOptions(options);
    return options;
}

const std::string &helpText() {
    // Built on the first call and kept for later ones, so the returned reference stays valid while
    // the program runs.
    static const std::string text = [] {
        std::string help = kHelpTemplate;
        // The number is the length of the marker, 7 here and for the modes and 9 for the formats;
        // it has to change with the marker's spelling.
        help.replace(help.find("@USAGE@"), 7, usageLines());
        help.replace(help.find("@MODES@"), 7, modeLines());
        return help.replace(help.find("@FORMATS@"), 9, formatLines());
    }();
    return text;
}

// Copies the values, so the result does not depend on the Options object afterwards.
HostSettings hostSettingsOf(const Options &options) {
    HostSettings settings;
    settings.pluginPath = options.pluginPath;
    settings.direction = options.direction;
    settings.reportPolicy = options.reportPolicy;
    settings.verbose = options.verbose;
    settings.configurationDir = options.configurationDir;
    settings.settingsFile = options.settingsFile;
    return settings;
}

EntryRunSettings entryRunSettingsOf(const Options &options) {
    // The values are given by position, so their order has to follow what EntryRunSettings
    // expects. The input is null unless the mode is Entries.
    return {options.input, options.format, options.jobs, options.strictFaults, options.selection};
}

}  // namespace dfe_convert
