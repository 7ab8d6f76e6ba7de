// --format jsonl: one report object per line, each naming its conversion.
#include "text/json_out.h"
#include "writing/output_format.h"
#include "writing/report_writer.h"

namespace dfe_convert {
namespace {

class JsonlDocument final : public DocumentWriter {
public:
    // The run's description is not kept: each line takes its conversion from its own `EntryText`.
    JsonlDocument(const DocumentRun &, std::string &out) : DocumentWriter(out) {}

    void head(const InputPiece &) override {}
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override { return text; }
    // The newline lands in `out_`, which goes out before the next entry or at the end, and so
    // closes the line just written.
    void afterEntry() override { out_ += '\n'; }
    void entriesEnd(const InputPiece &, const RunSummary &) override {}
    void tail() override {}
};

void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &text) {
    JsonOut json(out, 0, 0);
    // The conversion is named here because `head` writes nothing that could carry it.
    writeReportEntry(json, converted, text.conversion, text.namesSource ? text.place.sourceName : nullptr);
}

}  // namespace

const OutputFormat kJsonlFormat = {
    "jsonl", "one report object per line", false, false, ".jsonl", nullptr, false,
    makeDocument<JsonlDocument>, writeEntry};

}  // namespace dfe_convert
