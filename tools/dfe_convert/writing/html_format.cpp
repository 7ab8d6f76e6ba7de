// --format html: one page to read the entries in a browser.
#include "writing/html_entry_writer.h"
#include "writing/html_page.h"
#include "writing/output_format.h"

namespace dfe_convert {
namespace {

class HtmlDocument final : public DocumentWriter {
public:
    HtmlDocument(const DocumentRun &run, std::string &out) : DocumentWriter(out), run_(run) {}

    void head(const InputPiece &) override { page_.begin(out_); }
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override {
        page_.addEntry(out_, text);
        return {};
    }
    void entriesEnd(const InputPiece &, const RunSummary &summary) override {
        page_.end(out_, summary, run_.input->name(), run_.conversion);
    }
    void tail() override {}

private:
    const DocumentRun &run_;
    HtmlPage page_;
};

void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &) {
    writeHtmlEntry(out, converted);
}

}  // namespace

const OutputFormat kHtmlFormat = {
    "html", "one page to read them in a browser", false, true, ".html", nullptr, false,
    makeDocument<HtmlDocument>, writeEntry};

}  // namespace dfe_convert
