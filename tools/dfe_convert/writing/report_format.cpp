// --format report: one JSON document, the entries' reports in an array.
#include "text/json_out.h"
#include "writing/output_format.h"
#include "writing/report_writer.h"

namespace dfe_convert {
namespace {

class ReportDocument final : public DocumentWriter {
public:
    ReportDocument(const DocumentRun &run, std::string &out) : DocumentWriter(out), run_(run), json_(out) {}

    // Opens the object and the array that `entriesEnd` closes, so the two must be called as a
    // pair, with the entries in between.
    void head(const InputPiece &) override {
        json_.beginObject().key("conversion").string(run_.conversion);
        json_.key("entries").beginArray();
    }
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override {
        // The entry's text comes from a `JsonOut` of its own, so `json_` has to be told here that
        // a value follows; otherwise nothing would separate it from the one before.
        json_.separateValue();
        return text;
    }
    void entriesEnd(const InputPiece &, const RunSummary &) override { json_.endArray().endObject(); }
    void tail() override { out_ += '\n'; }

private:
    // A reference, not a copy: the run's description must outlive this writer.
    const DocumentRun &run_;
    JsonOut json_;
};

// Each entry at the depth of the "entries" array.
void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &text) {
    JsonOut json(out, 2, 2);
    // No conversion is passed, since `head` names it once for the whole document.
    writeReportEntry(json, converted, nullptr, text.namesSource ? text.place.sourceName : nullptr);
}

}  // namespace

const OutputFormat kReportFormat = {
    "report", "a JSON document of the converted fields (the default)", false, false, ".json", nullptr, false,
    makeDocument<ReportDocument>, writeEntry};

}  // namespace dfe_convert
