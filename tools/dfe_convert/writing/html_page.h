// The HTML format of har mode: one page that needs nothing but itself, its
// entries' data written as the entries come and the run's figures at the end.
#ifndef DFE_CONVERT_HTML_PAGE_H
#define DFE_CONVERT_HTML_PAGE_H

#include <cstddef>
#include <string>
#include <string_view>

#include "basics/run_summary.h"

namespace dfe_convert {

class HtmlPage {
public:
    // Appends the page up to the first entry's data.
    void begin(std::string &out) const;
    // Appends one entry's data, as writeHtmlEntry writes it.
    void addEntry(std::string &out, std::string_view entry);
    // Appends the figures of the run and the rest of the page. `source`
    // names the recording, `conversion` the entry point that converted it.
    void end(std::string &out, const RunSummary &summary, const std::string &source,
             const char *conversion) const;

private:
    std::size_t entries_ = 0;
};

}  // namespace dfe_convert

#endif
