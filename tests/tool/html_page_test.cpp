// What --format html writes: one page whose data is the entries, each value
// beside its recorded text, in deflated base64 chunks that no recorded text
// can end; the browser tests (tests/browser) show what the page makes of it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

const std::string kHostile = "crafted-hostile.har";

// Every fixture, and the example.
std::vector<std::string> pageInputs() {
    // Directory iteration has no set order, so the fixtures are sorted to give every run the same
    // sequence. The example is added after the sort and therefore always comes last.
    std::vector<std::string> inputs;
    for (const fs::directory_entry &file : fs::directory_iterator(kFixtures))
        if (file.path().extension() == ".har") inputs.push_back(file.path().string());
    std::sort(inputs.begin(), inputs.end());
    inputs.push_back(std::string(DFE_EXAMPLES_DIR) + "/exchange.har");
    return inputs;
}

// The format goes in front of the caller's options, and the mode word and path go behind them.
// With {"--encode"} the arguments become --format html --encode har <path>. A non-zero exit is
// thrown with the error output in the message, so a caller that gets a string has the page of a
// run that succeeded.
std::string pageOf(const std::string &har, std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--format", "html"});
    options.insert(options.end(), {"har", har});
    const ProcessResult run = runHost(options);
    if (run.exitStatus != 0) throw std::runtime_error(har + ": " + run.err);
    return run.out;
}

// The counterpart of pageOf without a --format: the default output is the JSON report, which the
// tests take as the reference for what the page must hold.
json reportOfFile(const std::string &har, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"har", har});
    const ProcessResult run = runHost(options);
    if (run.exitStatus != 0) throw std::runtime_error(har + ": " + run.err);
    return json::parse(run.out);
}

// The text of the script element with this id.
std::string scriptText(const std::string &page, const std::string &id) {
    // The search is for the whole opening tag, so the attributes must stand in exactly this order
    // and spacing; a page that writes them otherwise ends in the exception below.
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t start = page.find(open);
    if (start == std::string::npos) throw std::runtime_error("no script " + id);
    const std::size_t begin = start + open.size();
    // The text stops at the first closing tag, as it does for a browser. If a recorded value could
    // put that tag into the data, the text would be cut short here.
    return page.substr(begin, page.find("</script>", begin) - begin);
}

// Each character adds six bits at the low end, and a byte is taken from the top whenever eight or
// more are waiting. For "YQ==", Y is 24 and Q is 16, so bits is 24 * 64 + 16 = 1552 with 12 bits
// waiting; 1552 >> 4 is 97, the letter a. The padding then ends the loop and the four spare bits
// are dropped.
std::string fromBase64(const std::string &text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0, count = 0;
    for (char c : text) {
        if (c == '=') break;
        const std::size_t value = alphabet.find(c);
        if (value == std::string::npos) throw std::runtime_error("not base64");
        // Older bits fall off the top of the unsigned value, which is well defined. At most 12
        // bits are ever waiting, so none that is still needed is lost.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// A zlib stream's bytes, as the browser's DecompressionStream("deflate") reads it.
std::string inflated(const std::string &packed) {
    // inflateInit reads the allocator and input members, so the structure must be zeroed first;
    // null allocators select zlib's own.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit");
    std::string text;
    char buffer[65536];
    // zlib's input pointer is not const by default, hence the cast; inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    // inflate returns Z_OK while it makes progress and the stream goes on. Truncated input ends
    // the loop with Z_BUF_ERROR and damaged input with Z_DATA_ERROR, so the loop ends on bad data
    // too.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // Appended before the result is looked at, because the call that returns Z_STREAM_END also
        // delivers the last bytes. What was written is the buffer's size less the room left over.
        text.append(buffer, sizeof buffer - stream.avail_out);
    }
    // The state is released before the check, so the exception below does not leak it.
    inflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("not a whole zlib stream");
    return text;
}

// The base64 texts of the page's chunks, as they stand in it.
std::vector<std::string> rawChunksOf(const std::string &page) {
    // The class is left open after its prefix, so chunks of rows and of details both match and
    // come back in page order. They stay encoded here, since the tests need the characters as they
    // stand in the page.
    const std::string open = "<script type=\"text/plain\" class=\"dfe-";
    std::vector<std::string> chunks;
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t begin = page.find('>', at) + 1;
        chunks.push_back(page.substr(begin, page.find("</script>", begin) - begin));
    }
    return chunks;
}

// The texts of the page's chunks of one class ("dfe-rows", "dfe-details"), in order.
std::vector<std::string> chunksOf(const std::string &page, const std::string &className) {
    // With the closing quote and bracket included, only chunks of exactly this class match; each
    // one is a complete base64 text and zlib stream of its own.
    const std::string open = "<script type=\"text/plain\" class=\"" + className + "\">";
    std::vector<std::string> chunks;
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t begin = at + open.size();
        chunks.push_back(inflated(fromBase64(page.substr(begin, page.find("</script>", begin) - begin))));
    }
    return chunks;
}

// Unlike the chunks, the figures are plain JSON in the page, with neither base64 nor deflate
// around them.
json figuresOf(const std::string &page) { return json::parse(scriptText(page, "figures-data")); }

// Each row chunk is a JSON array of its own. Joining them in page order makes an index into the
// result run across the chunk borders.
json rowsOf(const std::string &page) {
    json rows = json::array();
    for (const std::string &chunk : chunksOf(page, "dfe-rows"))
        for (json &row : json::parse(chunk)) rows.push_back(std::move(row));
    return rows;
}

// The details, one a line of each chunk.
json entriesOf(const std::string &page) {
    json entries = json::array();
    for (const std::string &chunk : chunksOf(page, "dfe-details")) {
        // The loop below takes only text that a newline ends, so a last entry without one would be
        // left out; this check makes that visible. It needs a chunk that is not empty.
        EXPECT_EQ(chunk.back(), '\n');
        std::size_t from = 0;
        for (std::size_t end = chunk.find('\n'); end != std::string::npos; end = chunk.find('\n', from)) {
            entries.push_back(json::parse(chunk.substr(from, end - from)));
            from = end + 1;
        }
    }
    return entries;
}

// Only the text is lowered, so the part must be given in lower case. That way "<SCRIPT" counts as
// well as "<script", as HTML tag names ignore case.
std::size_t count(const std::string &text, const std::string &part) {
    std::string lower(text.size(), '\0');
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    std::transform(text.begin(), text.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t found = 0;
    for (std::size_t at = lower.find(part); at != std::string::npos; at = lower.find(part, at + 1)) ++found;
    return found;
}

// The recorded text of a page value: there only where it differs.
json recordedOf(const json &item, const char *converted, const char *recorded) {
    // A pair without "V" has a recorded text equal to its "v", so the converted member answers for
    // both.
    return item.contains(recorded) ? item.at(recorded) : item.at(converted);
}

TEST(HtmlPage, EveryInputGivesAPageOfAllItsEntries) {
    for (const std::string &har : pageInputs()) {
        SCOPED_TRACE(har);
        const std::string page = pageOf(har);
        // rfind with position 0 can match only at the start, so this means that the page begins
        // with the doctype.
        EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_TRUE(contains(page, "</html>\n"));
        // The report, as some fixtures are no JSON this test can read.
        const json reported = reportOfFile(har).at("entries");
        const json entries = entriesOf(page);
        // The sizes must agree before the loop, which uses one index for both arrays; ASSERT
        // leaves the test here if they do not.
        ASSERT_EQ(entries.size(), reported.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].at("index"), i);
            EXPECT_EQ(entries[i].at("started"), reported[i].at("startedDateTime"));
            for (const char *key : {"url", "method", "status"}) EXPECT_EQ(entries[i].at(key), reported[i].at(key)) << key;
        }
    }
}

// Each value of the page is the report's, and its recorded text the one
// the report keeps where a value did not convert.
TEST(HtmlPage, ValuesAreTheReportsWithTheRecordedTextBeside) {
    // The page's key for each list beside the report's; only the query goes by different names in
    // the two.
    const std::vector<std::pair<const char *, const char *>> lists = {
        {"requestHeaders", "requestHeaders"}, {"requestCookies", "requestCookies"},
        {"responseHeaders", "responseHeaders"}, {"query", "queryString"}};
    for (const std::string &har : pageInputs()) {
        SCOPED_TRACE(har);
        const json entries = entriesOf(pageOf(har));
        const json report = reportOfFile(har).at("entries");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const json &entry = entries[i];
            EXPECT_EQ(entry.at("result").at("code"), report[i].at("result").at("code"));
            EXPECT_EQ(entry.at("parameters"), report[i].at("parametersResult"));
            for (const auto &[pageKey, reportKey] : lists) {
                const json &reported = report[i].at(reportKey);
                // The page may leave a list out, which is read as an empty one and must then match
                // a report list that is null or empty.
                const json pairs = entry.at("lists").value(pageKey, json::array());
                ASSERT_EQ(pairs.size(), reported.is_null() ? 0 : reported.size()) << pageKey;
                for (std::size_t p = 0; p < pairs.size(); ++p) {
                    // This also holds for a value that did not convert: it is null on both sides,
                    // and the recorded text below carries the content.
                    EXPECT_EQ(pairs[p].at("v"), reported[p].at("value")) << pageKey << p;
                    if (reported[p].contains("original")) {
                        EXPECT_EQ(recordedOf(pairs[p], "v", "V"), reported[p].at("original")) << pageKey << p;
                    }
                }
            }
            for (const char *field : {"requestBody", "responseBody", "searchPath", "requestHeadersBlock"}) {
                const json &reported = report[i].at(field);
                const json fields = entry.at("fields");
                // A field may be missing from the page only if the report has null for it; a field
                // that is there is compared in full.
                if (!fields.contains(field)) {
                    EXPECT_TRUE(reported.is_null()) << field;
                    continue;
                }
                EXPECT_EQ(fields.at(field).at("v"), reported) << field;
                // The report keeps a field's recorded text in a sibling member, such as
                // requestBodyOriginal for requestBody, while the page keeps it as "V" inside the
                // field.
                const std::string original = std::string(field) + "Original";
                if (report[i].contains(original)) {
                    EXPECT_EQ(recordedOf(fields.at(field), "v", "V"), report[i].at(original)) << field;
                }
            }
        }
    }
}

// The example's third request header shows the short form: %C3%BC becomes ü and + becomes a space,
// so value and recorded text differ and both are kept, while the unchanged name is stored once.
TEST(HtmlPage, AConvertedValueKeepsItsRecordedTextWhereItDiffers) {
    const json header = entriesOf(pageOf(std::string(DFE_EXAMPLES_DIR) + "/exchange.har"))
                            .at(0).at("lists").at("requestHeaders").at(2);
    EXPECT_EQ(header.at("n"), "X-Display-Name");
    EXPECT_FALSE(header.contains("N"));  // the same as the name
    EXPECT_EQ(header.at("v"), "Jürgen Müller");
    EXPECT_EQ(header.at("V"), "J%C3%BCrgen+M%C3%BCller");
}

TEST(HtmlPage, ATruncatedValueIsMarkedWithItsRecordedText) {
    // Without this flag the test would also pass on a page that marks no value at all, as the
    // check inside the loops would not run.
    bool seen = false;
    for (const json &entry : entriesOf(pageOf(fixture("chromium-visit.har"))))
        for (const json &pair : entry.at("lists").value("query", json::array()))
            if (pair.value("t", false)) {
                EXPECT_TRUE(contains(pair.at("V").get<std::string>(), "%00")) << pair.dump();
                seen = true;
            }
    EXPECT_TRUE(seen);
}

// Recorded markup stays inside the data: the page has its three script
// elements and nothing else that a browser would run or load.
TEST(HtmlPage, RecordedMarkupCannotLeaveTheData) {
    const std::string page = pageOf(fixture(kHostile));
    // The page's script, the figures, and one chunk of rows and one of details.
    const json figures = figuresOf(page);
    EXPECT_EQ(figures.at("rowChunks"), 1);
    // A range is the index of the chunk's first entry and its number of entries, so both entries
    // of the recording are in one chunk.
    EXPECT_EQ(figures.at("detailChunks"), json::parse("[[0, 2]]"));
    // Four opening and four closing tags are just the elements named above; a recorded "<script>"
    // or "</script>" that got into the page unescaped would raise a count.
    EXPECT_EQ(count(page, "<script"), 4u);
    EXPECT_EQ(count(page, "</script"), 4u);
    EXPECT_EQ(count(page, "<img"), 0u);
    // Inside a script element "<!--" can change how the HTML parser looks for the closing tag, so
    // it must not appear even within the data.
    EXPECT_EQ(count(page, "<!--"), 0u);
    // These are the UTF-8 bytes of U+2028, and those below of U+2029, the line and paragraph
    // separators, which must not stand in the page as raw characters.
    EXPECT_FALSE(contains(page, "\xE2\x80\xA8"));
    EXPECT_FALSE(contains(page, "\xE2\x80\xA9"));
    const std::vector<std::string> chunks = rawChunksOf(page);
    ASSERT_EQ(chunks.size(), 2u);
    for (const std::string &chunk : chunks) {
        EXPECT_FALSE(chunk.empty());
        // The base64 alphabet has no "<", so a chunk made only of these characters cannot contain
        // a tag or the end of its own element.
        EXPECT_EQ(chunk.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
    }
    // The values themselves are whole.
    const json entries = entriesOf(page);
    // Keeping markup out must not alter the data: after decoding, the values equal the recorded
    // ones character for character.
    EXPECT_EQ(entries.at(0).at("lists").at("query").at(0).at("v"), "<script>alert(1)</script>");
    EXPECT_EQ(entries.at(0).at("lists").at("query").at(1).at("v"), "\"><img src=x onerror=alert(2)>");
    EXPECT_EQ(entries.at(1).at("url"), "http://127.0.0.1:8080/\"><img src=x onerror=alert(8)>?a=<script>alert(9)</script>");
    EXPECT_EQ(entries.at(1).at("lists").at("requestHeaders").at(1).at("V"), "line\u2028next\u2029end");
    EXPECT_EQ(recordedOf(entries.at(1).at("fields").at("responseBody"), "v", "V"),
              "</script><script>alert(11)</script><!--");
}

// The recording's name is data too.
TEST(HtmlPage, TheRecordingsNameCannotLeaveTheData) {
    TempDir dir;
    // The name has no slash, so it works as a file name; it joins a tag with the raw bytes of
    // U+2028, the two things the page must escape in its figures.
    const std::string name = "<img src=x onerror=alert(1)>\xE2\x80\xA8.har";
    const std::string har = dir.write(name, readFile(fixture(kHostile)));
    const std::string page = pageOf(har);
    EXPECT_EQ(count(page, "<img"), 0u);
    EXPECT_FALSE(contains(page, "\xE2\x80\xA8"));
    // Once parsed, the source is the full path again, so the name was escaped and not stripped.
    EXPECT_EQ(figuresOf(page).at("source"), har);
}

TEST(HtmlPage, AllowsOnlyItsOwnInlineScriptAndStyle) {
    const std::string page = pageOf(fixture(kHostile));
    // A SHA-256 digest is 32 bytes, or 256 bits, which base64 writes as 43 characters and one "=".
    // Both hashes are matched by shape only, so the test need not change with the script or style.
    const std::regex policy(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src 'sha256-[A-Za-z0-9+/]{43}='; style-src 'sha256-[A-Za-z0-9+/]{43}='; "
        "base-uri 'none'; form-action 'none'\">");
    EXPECT_TRUE(std::regex_search(page, policy));
    // The policy comes before anything it governs.
    EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style>"));
    // Outside the data, nothing names a resource to load.
    std::string markup = page;
    // The data is cut out of a copy first, since recorded values may rightly contain "src=" or a
    // link; what is left is the page's own markup.
    std::vector<std::string> data = rawChunksOf(markup);
    data.push_back(scriptText(markup, "figures-data"));
    // Each text was taken from this page, so find succeeds; with npos, erase would throw.
    for (const std::string &text : data) markup.erase(markup.find(text), text.size());
    EXPECT_FALSE(contains(markup, "http-equiv=\"refresh\""));
    EXPECT_EQ(count(markup, "src="), 0u);
    EXPECT_EQ(count(markup, "href="), 0u);
    const std::size_t style = page.find("<style>");
    EXPECT_EQ(count(page.substr(style, page.find("</style>") - style), "url("), 0u);
}

TEST(HtmlPage, TheFiguresAreTheSummaryLines) {
    const std::string har = fixture("chromium-visit.har");
    // Run directly and not through pageOf, because the summary line is on the error output while
    // the page is on standard output, and both are needed.
    const ProcessResult run = runHost({"--format", "html", "--summary", "har", har});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json figures = figuresOf(run.out);
    EXPECT_EQ(figures.at("source"), har);
    EXPECT_EQ(figures.at("conversion"), "convertTo");
    // The summary uses the singular for one, "1 call" but "2 calls", so the rebuilt line must as
    // well.
    const auto calls = [](const json &count) {
        return std::to_string(count.get<int>()) + (count.get<int>() == 1 ? " call" : " calls");
    };
    // The summary line is rebuilt from the figures alone, piece by piece, so a count that differs
    // between page and summary makes the comparison below fail.
    std::string line = std::to_string(figures.at("entries").get<int>()) + " entries; decoded: ";
    for (std::size_t i = 0; i < figures.at("converted").size(); ++i) {
        const json &part = figures.at("converted")[i];
        // Each part is a pair of name and count; the separator goes before every part but the
        // first.
        line += (i ? ", " : "") + part[0].get<std::string>() + " " + std::to_string(part[1].get<int>());
    }
    line += "; problems: ";
    for (std::size_t i = 0; i < figures.at("problems").size(); ++i) {
        const json &problem = figures.at("problems")[i];
        line += (i ? ", " : "") + problem[0].get<std::string>() + " " + calls(problem[1]);
    }
    // The page counts from its rows the entries cut at %00 (one, the /search with nul=ab%00cd).
    line += std::string(figures.at("problems").empty() ? "" : ", ") + "cut at %00 1 entry";
    EXPECT_EQ(figures.at("notUrlEncoded"), 17);
    line += "; left as recorded, not URL-encoded: " + calls(figures.at("notUrlEncoded"));
    // The newline is part of the match, so the summary may have nothing more after the last count.
    EXPECT_TRUE(contains(run.err, line + "\n")) << run.err << "\n" << line;
    // The plug-in's names, for the page's details.
    EXPECT_EQ(figures.at("faults"), json::parse(R"([["DFE incorrect input data format", 17]])"));
}

// The example is first decoded into a HAR file and the page is then made from that file with
// --encode, so the roles are swapped: "V" is the readable text found in the file and "v" the
// encoded text made from it.
TEST(HtmlPage, AnEncodedRecordingShowsWhatEncodingMade) {
    TempDir dir;
    const std::string decoded = dir.path() + "/decoded.har";
    ASSERT_EQ(runHost({"--format", "har", "-o", decoded, "har", std::string(DFE_EXAMPLES_DIR) + "/exchange.har"})
                  .exitStatus, 0);
    const std::string page = pageOf(decoded, {"--encode"});
    EXPECT_EQ(figuresOf(page).at("conversion"), "convertFrom");
    const json header = entriesOf(page).at(0).at("lists").at("requestHeaders").at(2);
    EXPECT_EQ(header.at("V"), "Jürgen Müller");
    // Encoding does not restore the first recording exactly: the space, once written as +, now
    // comes out as %20.
    EXPECT_EQ(header.at("v"), "J%C3%BCrgen%20M%C3%BCller");
    // Only the values the decoded file marks are converted back.
    bool skipped = false;
    for (const json &entry : entriesOf(page))
        for (const json &pair : entry.at("lists").value("requestHeaders", json::array()))
            if (pair.value("s", false)) {
                // A skipped pair has no converted value, so its "v" is null and only the flag
                // tells it from a failure.
                EXPECT_TRUE(pair.at("v").is_null()) << pair.dump();
                skipped = true;
            }
    EXPECT_TRUE(skipped);
    // What encoding left alone is no problem: the rows count what it changed.
    const json rows = rowsOf(page);
    ASSERT_EQ(rows.size(), 2u);
    for (const json &row : rows) EXPECT_FALSE(row.contains("p")) << row.dump();
    EXPECT_EQ(rows[0].at("c"), 2);
    EXPECT_EQ(rows[1].at("c"), 1);
}

// The entries with problems among the fixtures: a query value cut at %00 in
// each recorded visit; the Latin-1 bytes of mitmproxy-latin1.har, escaped as
// lone surrogates, are given back whole and are none.
TEST(HtmlPage, TheFixturesProblemsAreTheirCutValues) {
    // Each fixture with the indexes of the entries whose rows must name a problem; {2} is the
    // third entry, and an empty list means that no row may have one.
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {
        {"chromium-visit.har", {2}}, {"mitmproxy-visit.har", {2}}, {"mitmproxy-latin1.har", {}},
        {"crafted-as-recorded.har", {}}, {"crafted-har11-params-only.har", {}}, {"crafted-hostile.har", {}},
        {"crafted-unknown-encoding.har", {}}};
    for (const auto &[name, withProblems] : expected) {
        SCOPED_TRACE(name);
        std::vector<int> found;
        for (const json &row : rowsOf(pageOf(fixture(name))))
            if (row.contains("p")) {
                EXPECT_EQ(row.at("p"), json::parse(R"(["cut"])"));
                found.push_back(row.at("i"));
            }
        EXPECT_EQ(found, withProblems);
    }
}

// An entry of a crafted recording: its URL, request headers (name, value)
// and what the response says of its size, type and time.
std::string craftedEntry(const std::string &url, const std::string &headers, int status = 200,
                         const std::string &content = R"("size": 12, "mimeType": "text/plain")",
                         const std::string &time = R"("time": 34.5, )") {
    // The arguments are pasted in as JSON source, so a caller must escape them for JSON. The time
    // argument brings its own trailing comma, and an empty one drops the member. The recorded
    // queryString is empty, so query values can come only from the URL; the response's bodySize is
    // fixed at 40, which the size test relies on.
    return "{" + time + R"("startedDateTime": "2024-05-02T09:00:00.000Z", "request": {"method": "GET", "url": ")" +
           url + R"(", "httpVersion": "HTTP/1.1", "cookies": [], "headers": [)" + headers +
           R"(], "queryString": [], "headersSize": -1, "bodySize": 0}, "response": {"status": )" +
           std::to_string(status) +
           R"(, "statusText": "", "httpVersion": "HTTP/1.1", "cookies": [], "headers": [], "content": {)" + content +
           R"(}, "redirectURL": "", "headersSize": -1, "bodySize": 40}, "cache": {}, "timings": {"send": 0, "wait": 1, "receive": 0}})";
}

std::string craftedHar(const std::vector<std::string> &entries) {
    std::string har = R"({"log": {"version": "1.2", "creator": {"name": "test", "version": "1"}, "entries": [)";
    // The separator goes before each entry, with a comma from the second one on, so no comma
    // trails and an empty list still gives valid JSON.
    for (std::size_t i = 0; i < entries.size(); ++i) har += (i ? ",\n" : "\n") + entries[i];
    return har + "]}}\n";
}

// Problems: what went wrong, not what the recording holds; a value that is
// not URL-encoded, or empty, is none.
const std::vector<std::string> kProblemEntries = {
    craftedEntry("http://a.test/plain", R"({"name": "Accept", "value": "image/png"}, {"name": "X-Empty", "value": ""})"),
    craftedEntry("http://a.test/cut?x=ab%00cd&y=1", "", 404),
    craftedEntry("http://a.test/name", R"({"name": "bad%zzname", "value": "v%41"})", 500),
    craftedEntry("http://a.test/lone?s=\\ud800x", R"({"name": "X-Lone", "value": "\ud800x"})"),
    craftedEntry("http://a.test/decoded?q=caf%C3%A9", R"({"name": "X-Name", "value": "J%C3%BCrgen"})"),
};

TEST(HtmlPage, ARowNamesTheProblemsOfItsEntryAndNothingElse) {
    TempDir dir;
    // Rows keep the order of kProblemEntries, so rows[1] is the entry with ab%00cd and rows[2] the
    // one with bad%zzname.
    const json rows = rowsOf(pageOf(dir.write("problems.har", craftedHar(kProblemEntries))));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_FALSE(rows[0].contains("p")) << rows[0].dump();
    EXPECT_EQ(rows[1].at("p"), json::parse(R"(["cut"])"));
    // %zz is not a hexadecimal escape, so the name does not convert; the value v%41 beside it adds
    // no problem.
    EXPECT_EQ(rows[2].at("p"), json::parse(R"(["name"])"));
    // The lone surrogate is in both the URL and a header, yet the row names the problem once.
    EXPECT_EQ(rows[3].at("p"), json::parse(R"(["surrogate"])"));
    EXPECT_FALSE(rows[4].contains("p")) << rows[4].dump();
    // Values decoded to another text, and values left as they were recorded.
    EXPECT_EQ(rows[0].at("c"), 0);
    EXPECT_EQ(rows[0].at("k"), 2);  // Accept and the header block; the empty value is neither
    EXPECT_EQ(rows[4].at("c"), 2);  // the header and the query's value
    EXPECT_EQ(rows[4].at("k"), 2);  // the search path and the header block
    EXPECT_EQ(rows[2].at("s"), 500);
}

TEST(HtmlPage, ARowHasTheResponsesSizeTypeAndTheEntrysTime) {
    TempDir dir;
    const json rows = rowsOf(pageOf(dir.write("sizes.har", craftedHar({
        craftedEntry("http://a.test/1", ""),
        craftedEntry("http://a.test/2", "", 200, R"("size": -1, "mimeType": "application/json")", ""),
        craftedEntry("http://a.test/3", "", 200, R"("mimeType": 7)", R"("time": "slow", )"),
    }))));
    ASSERT_EQ(rows.size(), 3u);
    // The content size of 12 wins over the transferred body size of 40.
    EXPECT_EQ(rows[0].at("z"), 12);
    EXPECT_EQ(rows[0].at("d"), 34.5);
    EXPECT_EQ(rows[0].at("t"), "text/plain");
    // No content size: the body's size as transferred; no time, none.
    EXPECT_EQ(rows[1].at("z"), 40);
    EXPECT_FALSE(rows[1].contains("d"));
    EXPECT_EQ(rows[1].at("t"), "application/json");
    // Members of another type are left out.
    EXPECT_FALSE(rows[2].contains("d"));
    EXPECT_FALSE(rows[2].contains("t"));
    // A missing content size is treated like the -1 of the entry before: the body size of 40
    // stands in.
    EXPECT_EQ(rows[2].at("z"), 40);
}

// libcurl's unescape preloaded away: every decode that gets to it fails.
TEST(HtmlPage, AnEngineFailureIsAProblemOfTheRowAndTheSummaryLine) {
    TempDir dir;
    // The query is a bare name with an escape in it, so decoding the name has to reach the failing
    // function.
    const std::string har = dir.write("engine.har", craftedHar({craftedEntry("http://h.test/?b%20c", "")}));
    // Shell text set up ahead of the command. AddressSanitizer refuses to start when another
    // library is loaded before its runtime, so that check is turned off; options already in the
    // environment are kept in front.
    const std::string before = "LD_PRELOAD=" + quoted(DFE_FAILING_UNESCAPE) +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:verify_asan_link_order=0\"; "
                               "export LD_PRELOAD ASAN_OPTIONS; ";
    const ProcessResult run = runHostRedirected({"--summary", "--format", "html", "har", har}, "", before);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json rows = rowsOf(run.out);
    ASSERT_EQ(rows.size(), 1u);
    // One failed name gives the row two problems, the name that was not converted and the engine
    // as the cause, in this order.
    EXPECT_EQ(rows[0].at("p"), json::parse(R"(["name", "engine"])"));
    EXPECT_TRUE(contains(run.err, "; problems: name not converted 1 call, conversion engine failed 1 call\n")) << run.err;
    EXPECT_EQ(figuresOf(run.out).at("problems"),
              json::parse(R"([["name not converted", 1], ["conversion engine failed", 1]])"));
    // An engine failure must not be counted among the values left alone for not being URL-encoded.
    EXPECT_EQ(figuresOf(run.out).at("notUrlEncoded"), 0);
}

// Each row is its entry's: the same index, method, URL and status, and the
// query the list shows the URL with.
TEST(HtmlPage, RowsAreTheirEntries) {
    for (const std::string &har : pageInputs()) {
        SCOPED_TRACE(har);
        const std::string page = pageOf(har);
        const json rows = rowsOf(page);
        const json entries = entriesOf(page);
        ASSERT_EQ(rows.size(), entries.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].at("i"), entries[i].at("index"));
            EXPECT_EQ(rows[i].at("m"), entries[i].at("method"));
            EXPECT_EQ(rows[i].at("u"), entries[i].at("url"));
            EXPECT_EQ(rows[i].at("s"), entries[i].at("status"));
            const json query = entries[i].at("lists").value("query", json::array());
            // A row carries its own query only if the URL is a string with a "?" and the detail
            // lists a query. The type is tested first because get would throw on a URL that is not
            // a string.
            const bool hasQuery = entries[i].at("url").is_string() &&
                                  contains(entries[i].at("url").get<std::string>(), "?") && !query.empty();
            if (hasQuery) {
                ASSERT_EQ(rows[i].at("q").size(), query.size());
                for (std::size_t p = 0; p < query.size(); ++p)
                    for (const char *key : {"n", "N", "v", "V", "t"})
                        EXPECT_EQ(rows[i].at("q")[p].value(key, json()), query[p].value(key, json())) << key;
            } else {
                EXPECT_FALSE(rows[i].contains("q"));
            }
            // The counts are the detail's values.
            std::size_t changed = 0, kept = 0;
            // Null is tested first, so a value left as recorded counts as kept even though it has
            // a "V". A value with "v" but no "V" equals its recorded text and is in neither count.
            // Names are not counted, only values.
            for (const auto &[key, pairs] : entries[i].at("lists").items())
                for (const json &pair : pairs) {
                    if (pair.at("v").is_null()) ++kept;
                    else if (pair.contains("V")) ++changed;
                }
            for (const auto &[key, field] : entries[i].at("fields").items()) {
                if (field.at("v").is_null()) ++kept;
                else if (field.contains("V")) ++changed;
            }
            EXPECT_EQ(rows[i].at("c"), changed);
            EXPECT_EQ(rows[i].at("k"), kept);
        }
    }
}

// The list's first rows come in a small chunk, the rest in larger ones, the
// details in chunks of at most a thousand entries that follow each other.
TEST(HtmlPage, ManyEntriesComeInChunks) {
    TempDir dir;
    const std::string har = dir.path() + "/entries.har";
    // The shell is there for the redirection, which puts the generator's output into the file.
    ASSERT_EQ(runProcess({"/bin/sh", "-c", quoted(DFE_HAR_GENERATOR) + " entries 2500 > " + quoted(har)}).exitStatus, 0);
    const std::string page = pageOf(har);
    const json figures = figuresOf(page);
    const std::vector<std::string> rowChunks = chunksOf(page, "dfe-rows");
    ASSERT_EQ(rowChunks.size(), 2u);
    EXPECT_EQ(figures.at("rowChunks"), 2);
    // The 2500 rows split into the first 200 and the remaining 2300.
    EXPECT_EQ(json::parse(rowChunks[0]).size(), 200u);
    EXPECT_EQ(json::parse(rowChunks[1]).size(), 2300u);
    const json ranges = figures.at("detailChunks");
    const std::vector<std::string> detailChunks = chunksOf(page, "dfe-details");
    ASSERT_EQ(ranges.size(), detailChunks.size());
    // With at most 1000 entries in a chunk, 2500 need at least three.
    ASSERT_GT(ranges.size(), 2u);
    std::size_t next = 0;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        // Each range must start where the one before ended, so the chunks have no gap and no
        // overlap.
        EXPECT_EQ(ranges[k][0], next);
        const std::size_t entries = ranges[k][1];
        EXPECT_LE(entries, 1000u);
        EXPECT_EQ(static_cast<std::size_t>(std::count(detailChunks[k].begin(), detailChunks[k].end(), '\n')), entries);
        // A chunk ends at the first entry that takes it to a MiB.
        if (k + 1 < ranges.size() && entries < 1000u) {
            EXPECT_GE(detailChunks[k].size(), 1u << 20);
            // Starting at size - 2 skips the newline that ends the chunk and finds the one before
            // the last entry. What precedes that entry must be under a MiB, or the chunk should
            // have ended sooner. For a chunk of one entry rfind gives npos, and npos + 1 wraps to
            // 0, which passes.
            const std::size_t lastLine = detailChunks[k].rfind('\n', detailChunks[k].size() - 2);
            EXPECT_LT(lastLine + 1, 1u << 20);
        }
        next += entries;
    }
    EXPECT_EQ(next, 2500u);
    // The last entry keeps its index in the whole recording and does not restart with its chunk.
    EXPECT_EQ(entriesOf(page).at(2499).at("index"), 2499);
}

TEST(HtmlPage, IsAFormatOfHarModeOnly) {
    const ProcessResult raw = runHost({"--format", "html", "raw"}, "a");
    EXPECT_EQ(raw.exitStatus, 2);
    EXPECT_TRUE(contains(raw.err, "--format is for har and http modes only")) << raw.err;
    // A shortened name is refused like an unknown one, and the message lists the accepted formats.
    const ProcessResult unknown = runHost({"--format", "htm", "har", fixture(kHostile)});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_TRUE(contains(unknown.err, "(report, har, jsonl, html or http)")) << unknown.err;
    EXPECT_TRUE(contains(runHost({"--help"}).out, "\n                         html     one page")) << "--help names the format";
}

TEST(HtmlPage, OutputGoesThroughTheFileAsTheOtherFormats) {
    TempDir dir;
    const std::string path = dir.path() + "/page.html";
    const ProcessResult run = runHost({"--format", "html", "-o", path, "har", fixture(kHostile)});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    // The file must equal the page of a second run byte for byte, so the output may not depend on
    // anything that changes between runs, such as the current time.
    EXPECT_EQ(readFile(path), pageOf(fixture(kHostile)));
}

}  // namespace
