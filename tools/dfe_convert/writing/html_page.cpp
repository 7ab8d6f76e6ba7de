#include "writing/html_page.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <thread>

#include "text/base64.h"
#include "text/json_out.h"
#include "writing/page_template.h"
#include "writing/script_text.h"

namespace dfe_convert {
namespace {

// The fastest deflate: a page of 100,000 entries holds ~900 MB of details,
// and even so they shrink to an eighth.
constexpr int kDeflateLevel = 1;

std::string_view pageTemplate() { return std::string_view(kPageTemplate, kPageTemplateSize); }

// The zlib stream ("deflate" to the browser's DecompressionStream) of
// `text`, in base64.
std::string deflated(const std::string &text) {
    z_stream stream{};
    if (deflateInit(&stream, kDeflateLevel) != Z_OK) throw std::bad_alloc();
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    std::string base64;
    base64.reserve(packed.size() / 3 * 4 + 4);
    appendBase64(base64, packed);
    return base64;
}

// {"source", "conversion", "entries", "converted": [[PART, N]...],
//  "faults": [[NAME, N]...], "problems": [[WORD, N]...], "notUrlEncoded": N,
//  "rowChunks": N, "detailChunks": [[FIRST, ENTRIES]...]}: the figures of the
// summary line and where the page finds its entries.
void writeFigures(std::string &out, const RunSummary &summary, const std::string &source,
                  const char *conversion, std::size_t rowChunks,
                  const std::vector<std::pair<std::size_t, std::size_t>> &detailRanges) {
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
    json.endArray().key("problems").beginArray();
    for (const auto &[words, count] : summary.problemCounts())
        json.beginArray().string(words).number(static_cast<uint64_t>(count)).endArray();
    json.endArray().key("notUrlEncoded").number(static_cast<uint64_t>(summary.notUrlEncoded()));
    json.key("rowChunks").number(static_cast<uint64_t>(rowChunks));
    json.key("detailChunks").beginArray();
    for (const auto &[first, entries] : detailRanges)
        json.beginArray().number(static_cast<uint64_t>(first)).number(static_cast<uint64_t>(entries)).endArray();
    json.endArray().endObject();
    makeScriptSafe(out, start);
}

// The template from `from` to the marker `marker` (through its end when null);
// `from` moves past the marker.
void appendTemplate(std::string &out, std::size_t &from, const char *marker) {
    const std::string_view page = pageTemplate();
    if (marker == nullptr) {
        out += page.substr(from);
        from = page.size();
        return;
    }
    const std::size_t at = page.find(marker, from);
    out += page.substr(from, at - from);
    from = at + std::string_view(marker).size();
}

void appendChunks(std::string &out, std::deque<std::future<std::string>> &chunks, const char *className) {
    for (std::future<std::string> &chunk : chunks) {
        out += "<script type=\"text/plain\" class=\"";
        out += className;
        out += "\">";
        out += chunk.get();
        out += "</script>\n";
    }
}

}  // namespace

HtmlPage::HtmlPage() : threads_(std::max(1u, std::thread::hardware_concurrency())) {}

HtmlPage::~HtmlPage() {
    // A run that failed leaves compressions going: they end before the texts go.
    for (auto *chunks : {&rowChunks_, &detailChunks_})
        for (std::future<std::string> &chunk : *chunks)
            if (chunk.valid()) chunk.wait();
}

void HtmlPage::compress(std::deque<Chunk> &chunks, std::string text) {
    // The oldest compression ends before one more begins.
    while (inFlight_.size() >= threads_) {
        inFlight_.front()->wait();
        inFlight_.pop_front();
    }
    chunks.push_back(std::async(std::launch::async, [text = std::move(text)] { return deflated(text); }));
    inFlight_.push_back(&chunks.back());
}

void HtmlPage::addEntry(std::string_view entry) {
    const std::size_t lineEnd = entry.find('\n');
    if (rowsInChunk_ == 0) rows_ += '[';
    else rows_ += ',';
    rows_ += entry.substr(0, lineEnd);
    ++rowsInChunk_;
    if (rowsInChunk_ == (rowChunks_.empty() ? kFirstRows : kRowsPerChunk)) flushRows();

    if (detailsInChunk_ == 0) detailRanges_.emplace_back(entries_, 0);
    details_ += entry.substr(lineEnd + 1);
    details_ += '\n';
    ++detailsInChunk_;
    ++detailRanges_.back().second;
    if (details_.size() >= kDetailBytes || detailsInChunk_ == kDetailEntries) flushDetails();
    ++entries_;
}

void HtmlPage::flushRows() {
    if (rowsInChunk_ == 0) return;
    rows_ += ']';
    compress(rowChunks_, std::move(rows_));
    rows_.clear();
    rowsInChunk_ = 0;
}

void HtmlPage::flushDetails() {
    if (detailsInChunk_ == 0) return;
    compress(detailChunks_, std::move(details_));
    details_.clear();
    detailsInChunk_ = 0;
}

void HtmlPage::write(std::string &out, const RunSummary &summary, const std::string &source,
                     const char *conversion) {
    flushRows();
    flushDetails();
    std::size_t from = 0;
    appendTemplate(out, from, kFiguresMarker);
    writeFigures(out, summary, source, conversion, rowChunks_.size(), detailRanges_);
    appendTemplate(out, from, kRowsMarker);
    appendChunks(out, rowChunks_, "dfe-rows");
    appendTemplate(out, from, kDetailsMarker);
    appendChunks(out, detailChunks_, "dfe-details");
    appendTemplate(out, from, nullptr);
}

}  // namespace dfe_convert
