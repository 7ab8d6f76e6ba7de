// The HTML format of har mode: one page that needs nothing but itself. Its
// data is in chunks, each deflated and in base64 inside a script element of
// its own, so that no recorded text can end the element and no chunk is
// past what a browser holds in one string: first the rows of the list,
// then the entries' details, a line each, which the page parses only when
// an entry is opened or searched.
#ifndef DFE_CONVERT_HTML_PAGE_H
#define DFE_CONVERT_HTML_PAGE_H

#include <cstddef>
#include <deque>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basics/run_summary.h"

namespace dfe_convert {

class HtmlPage {
public:
    HtmlPage();
    ~HtmlPage();
    HtmlPage(const HtmlPage &) = delete;
    HtmlPage &operator=(const HtmlPage &) = delete;

    // Takes one entry as writeHtmlEntry wrote it: its row, a line break and
    // its detail.
    void addEntry(std::string_view entry);
    // Appends the whole page. `source` names the recording, `conversion` the
    // entry point that converted it.
    void write(std::string &out, const RunSummary &summary, const std::string &source,
               const char *conversion);

    // The chunks hold at most this many rows, and details of at least this
    // many bytes (or entries) before the next begins. The first rows come in
    // a small chunk of their own, so that the list shows them soonest.
    static constexpr std::size_t kFirstRows = 200;
    static constexpr std::size_t kRowsPerChunk = 5000;
    static constexpr std::size_t kDetailBytes = 1 << 20;
    static constexpr std::size_t kDetailEntries = 1000;

private:
    using Chunk = std::future<std::string>;
    void flushRows();
    void flushDetails();
    // Deflates and encodes `text` on a thread of its own, at most as many at
    // once as the machine has cores.
    void compress(std::deque<Chunk> &chunks, std::string text);

    std::size_t entries_ = 0;
    std::string rows_, details_;
    std::size_t rowsInChunk_ = 0, detailsInChunk_ = 0;
    std::deque<Chunk> rowChunks_, detailChunks_;
    std::vector<std::pair<std::size_t, std::size_t>> detailRanges_;  // first entry, entries
    std::deque<Chunk *> inFlight_;  // into the two above, which never move their chunks
    std::size_t threads_;
};

}  // namespace dfe_convert

#endif
