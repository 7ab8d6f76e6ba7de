#include "writing/html_page.h"

#include "text/json_out.h"
#include "writing/page_template.h"
#include "writing/script_text.h"

namespace dfe_convert {
namespace {

std::string_view pageTemplate() { return std::string_view(kPageTemplate, kPageTemplateSize); }

std::size_t entriesAt() { return pageTemplate().find(kEntriesMarker); }
std::size_t figuresAt() { return pageTemplate().find(kFiguresMarker); }

// {"source", "conversion", "entries", "converted": [[PART, N]...],
//  "faults": [[NAME, N]...]}: the figures of the summary line.
void writeFigures(std::string &out, const RunSummary &summary, const std::string &source,
                  const char *conversion) {
    const std::size_t start = out.size();
    JsonOut json(out, 0);
    json.beginObject().key("source").bytes(source).key("conversion").string(conversion);
    json.key("entries").number(static_cast<uint64_t>(summary.entries));
    json.key("converted").beginArray();
    for (std::size_t part = 0; part < kPartCount; ++part)
        json.beginArray()
            .string(partName(static_cast<Part>(part)))
            .number(static_cast<uint64_t>(summary.converted[part]))
            .endArray();
    json.endArray().key("faults").beginArray();
    for (const auto &[name, count] : summary.faultCounts())
        json.beginArray().string(name).number(static_cast<uint64_t>(count)).endArray();
    json.endArray().endObject();
    makeScriptSafe(out, start);
}

}  // namespace

void HtmlPage::begin(std::string &out) const { out += pageTemplate().substr(0, entriesAt()); }

void HtmlPage::addEntry(std::string &out, std::string_view entry) {
    if (entries_++ != 0) out += ",\n";
    out += entry;
}

void HtmlPage::end(std::string &out, const RunSummary &summary, const std::string &source,
                   const char *conversion) const {
    const std::size_t afterEntries = entriesAt() + sizeof kEntriesMarker - 1;
    out += pageTemplate().substr(afterEntries, figuresAt() - afterEntries);
    writeFigures(out, summary, source, conversion);
    out += pageTemplate().substr(figuresAt() + sizeof kFiguresMarker - 1);
}

}  // namespace dfe_convert
