// --format html: one page to read the entries in a browser.
#include "writing/html_entry_writer.h"
#include "writing/html_page.h"
#include "writing/output_format.h"

namespace dfe_convert {
namespace {

class HtmlDocument final : public DocumentWriter {
public:
    HtmlDocument(const DocumentRun &run, std::string &out) : DocumentWriter(out), run_(run) {}

    // The list's data comes before the details in the page, and its figures
    // before both: the page is written once every entry is in.
    void head(const InputPiece &) override {}
    std::string_view entry(std::string_view text, std::size_t, std::size_t) override {
        page_.addEntry(text);
        return {};
    }
    void entriesEnd(const InputPiece &, const RunSummary &summary) override {
        page_.write(out_, summary, run_.input->name(), run_.conversion);
    }
    void tail() override {}

private:
    const DocumentRun &run_;
    HtmlPage page_;
};

void writeEntry(std::string &out, const ConvertedEntry &converted, const EntryText &text) {
    writeHtmlEntry(out, converted, text.json, text.readable);
}

}  // namespace

const OutputFormat kHtmlFormat = {
    "html", "one page to read them in a browser", false, true, ".html", nullptr, false,
    makeDocument<HtmlDocument>, writeEntry};

}  // namespace dfe_convert
