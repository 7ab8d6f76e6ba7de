// The output formats of a har run, each one writer of its own: what it
// writes around the entries (its DocumentWriter) and each entry, found in
// one table. A new format is a file with both and a row of the table.
#ifndef DFE_CONVERT_OUTPUT_FORMAT_H
#define DFE_CONVERT_OUTPUT_FORMAT_H

#include <simdjson.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basics/run_summary.h"
#include "conversion/entry_conversion.h"
#include "io/input_bytes.h"
#include "reading/har_entry.h"
#include "reading/har_scanner.h"

namespace dfe_convert {

// What a document writer is given of the run.
struct DocumentRun {
    const InputBytes *input;  // null for a document of several inputs
    bool decoding;
    const char *conversion;  // "convertTo" or "convertFrom"
    bool harInput;           // the input is a HAR, with a frame of its own
};

// The text around the entries. The run calls these in document order; each
// appends to the text it was made with (`out`), which the run writes out
// before every entry and at the end.
class DocumentWriter {
public:
    explicit DocumentWriter(std::string &out) : out_(out) {}
    virtual ~DocumentWriter() = default;
    DocumentWriter(const DocumentWriter &) = delete;
    DocumentWriter &operator=(const DocumentWriter &) = delete;

    // A member of the top object or of "log" other than "entries", checked.
    virtual void member(const InputPiece &, const simdjson::dom::element &) {}
    // "entries" begins.
    virtual void head(const InputPiece &entries) = 0;
    // The next entry, which starts at `offset` of the input and ends at
    // `end`: answers what goes out as it is after the text so far, or, for a
    // writer that appends its own text of the entry, nothing.
    virtual std::string_view entry(std::string_view text, std::size_t offset, std::size_t end) = 0;
    // After the entry's text went out.
    virtual void afterEntry() {}
    // An entry from `offset` to `end` of the input that the run leaves out.
    virtual void skipEntry(std::size_t /*offset*/, std::size_t /*end*/) {}
    // "entries" ended at `entries`, with `summary` the run's tally.
    virtual void entriesEnd(const InputPiece &entries, const RunSummary &summary) = 0;
    // The input ended.
    virtual void tail() = 0;

protected:
    std::string &out_;
};

// Where an entry stands and the text it was read from.
struct EntryText {
    const EntryPlace &place;
    std::string_view json;  // readable for `readable` bytes
    std::size_t readable;
    const char *conversion;
    bool namesSource;  // several inputs: the entry says which it is of
    // What the writer could not write as converted, each a warning without
    // its position.
    std::vector<std::string> *warnings;
};

struct OutputFormat {
    const char *name;  // as --format names it
    const char *help;  // what it writes, for --help
    // An entry is written from its recorded text: what was read of it is
    // let go as soon as it has converted.
    bool fromRecordedText;
    // One document holds one input: several inputs are written each to a
    // file of its own.
    bool documentPerInput;
    const char *extension;  // of a file it writes for an input, ".har"
    const char *onlyInput;  // the one input format it writes, or null for any
    // It writes a HAR from each entry's HAR text: an input of another
    // format is turned into one first.
    bool fromHarText;
    std::unique_ptr<DocumentWriter> (*document)(const DocumentRun &run, std::string &out);
    // Appends one converted entry; throws InputError naming its position.
    void (*entry)(std::string &out, const ConvertedEntry &converted, const EntryText &text);
};

// A format's document writer, made by the run with its own output.
template <typename Writer>
std::unique_ptr<DocumentWriter> makeDocument(const DocumentRun &run, std::string &out) {
    return std::make_unique<Writer>(run, out);
}

// In the order --help lists them; the first is the default.
extern const OutputFormat *const kOutputFormats[];
extern const std::size_t kOutputFormatCount;
const OutputFormat *findOutputFormat(std::string_view name);
// "report, har, jsonl or html"
std::string outputFormatNames();

// The formats, one file each.
extern const OutputFormat kReportFormat;
extern const OutputFormat kHarFormat;
extern const OutputFormat kJsonlFormat;
extern const OutputFormat kHtmlFormat;
extern const OutputFormat kHttpFormat;

}  // namespace dfe_convert

#endif
