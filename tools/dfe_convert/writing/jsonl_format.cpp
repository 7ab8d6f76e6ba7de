// --format jsonl: one report object per line, each naming its conversion.
#include "text/json_out.h"
#include "writing/output_format.h"
#include "writing/report_writer.h"

namespace dfe_convert {
namespace {

class JsonlDocument final : public DocumentWriter {
public:
    using DocumentWriter::DocumentWriter;

    void head(const HarPiece &) override {}
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override { return text; }
    void afterEntry() override { out_ += '\n'; }
    void entriesEnd(const HarPiece &, const RunSummary &) override {}
    void tail() override {}
};

void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &text) {
    JsonOut json(out, 0, 0);
    writeReportEntry(json, converted, text.conversion);
}

}  // namespace

const OutputFormat kJsonlFormat = {
    "jsonl", "one report object per line", false,
    [](const DocumentRun &, std::string &out) -> std::unique_ptr<DocumentWriter> {
        return std::make_unique<JsonlDocument>(out);
    },
    writeEntry};

}  // namespace dfe_convert
