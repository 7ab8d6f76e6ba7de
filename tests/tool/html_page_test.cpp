// What --format html writes: one page whose data is the entries, each value
// beside its recorded text, in a script element no recorded text can end;
// the browser tests (tests/browser) show what the page makes of it.
#include <gtest/gtest.h>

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
    std::vector<std::string> inputs;
    for (const fs::directory_entry &file : fs::directory_iterator(kFixtures))
        if (file.path().extension() == ".har") inputs.push_back(file.path().string());
    std::sort(inputs.begin(), inputs.end());
    inputs.push_back(std::string(DFE_EXAMPLES_DIR) + "/exchange.har");
    return inputs;
}

std::string pageOf(const std::string &har, std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--format", "html"});
    options.insert(options.end(), {"har", har});
    const ProcessResult run = runHost(options);
    if (run.exitStatus != 0) throw std::runtime_error(har + ": " + run.err);
    return run.out;
}

json reportOfFile(const std::string &har, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"har", har});
    const ProcessResult run = runHost(options);
    if (run.exitStatus != 0) throw std::runtime_error(har + ": " + run.err);
    return json::parse(run.out);
}

// The text of the script element with this id.
std::string scriptText(const std::string &page, const std::string &id) {
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t start = page.find(open);
    if (start == std::string::npos) throw std::runtime_error("no script " + id);
    const std::size_t begin = start + open.size();
    return page.substr(begin, page.find("</script>", begin) - begin);
}

json entriesOf(const std::string &page) { return json::parse(scriptText(page, "entries-data")); }
json figuresOf(const std::string &page) { return json::parse(scriptText(page, "figures-data")); }

std::size_t count(const std::string &text, const std::string &part) {
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t found = 0;
    for (std::size_t at = lower.find(part); at != std::string::npos; at = lower.find(part, at + 1)) ++found;
    return found;
}

// The recorded text of a page value: there only where it differs.
json recordedOf(const json &item, const char *converted, const char *recorded) {
    return item.contains(recorded) ? item.at(recorded) : item.at(converted);
}

TEST(HtmlPage, EveryInputGivesAPageOfAllItsEntries) {
    for (const std::string &har : pageInputs()) {
        SCOPED_TRACE(har);
        const std::string page = pageOf(har);
        EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_TRUE(contains(page, "</html>\n"));
        // The report, as some fixtures are no JSON this test can read.
        const json reported = reportOfFile(har).at("entries");
        const json entries = entriesOf(page);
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
                const json pairs = entry.at("lists").value(pageKey, json::array());
                ASSERT_EQ(pairs.size(), reported.is_null() ? 0 : reported.size()) << pageKey;
                for (std::size_t p = 0; p < pairs.size(); ++p) {
                    EXPECT_EQ(pairs[p].at("v"), reported[p].at("value")) << pageKey << p;
                    if (reported[p].contains("original")) {
                        EXPECT_EQ(recordedOf(pairs[p], "v", "V"), reported[p].at("original")) << pageKey << p;
                    }
                }
            }
            for (const char *field : {"requestBody", "responseBody", "searchPath", "requestHeadersBlock"}) {
                const json &reported = report[i].at(field);
                const json fields = entry.at("fields");
                if (!fields.contains(field)) {
                    EXPECT_TRUE(reported.is_null()) << field;
                    continue;
                }
                EXPECT_EQ(fields.at(field).at("v"), reported) << field;
                const std::string original = std::string(field) + "Original";
                if (report[i].contains(original)) {
                    EXPECT_EQ(recordedOf(fields.at(field), "v", "V"), report[i].at(original)) << field;
                }
            }
        }
    }
}

TEST(HtmlPage, AConvertedValueKeepsItsRecordedTextWhereItDiffers) {
    const json header = entriesOf(pageOf(std::string(DFE_EXAMPLES_DIR) + "/exchange.har"))
                            .at(0).at("lists").at("requestHeaders").at(2);
    EXPECT_EQ(header.at("n"), "X-Display-Name");
    EXPECT_FALSE(header.contains("N"));  // the same as the name
    EXPECT_EQ(header.at("v"), "Jürgen Müller");
    EXPECT_EQ(header.at("V"), "J%C3%BCrgen+M%C3%BCller");
}

TEST(HtmlPage, ATruncatedValueIsMarkedWithItsRecordedText) {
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
    EXPECT_EQ(count(page, "<script"), 3u);
    EXPECT_EQ(count(page, "</script"), 3u);
    EXPECT_EQ(count(page, "<img"), 0u);
    EXPECT_EQ(count(page, "<!--"), 0u);
    EXPECT_FALSE(contains(page, "\xE2\x80\xA8"));
    EXPECT_FALSE(contains(page, "\xE2\x80\xA9"));
    const std::string data = scriptText(page, "entries-data");
    EXPECT_EQ(data.find_first_of("<>&"), std::string::npos);
    // The values themselves are whole.
    const json entries = entriesOf(page);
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
    const std::string name = "<img src=x onerror=alert(1)>\xE2\x80\xA8.har";
    const std::string har = dir.write(name, readFile(fixture(kHostile)));
    const std::string page = pageOf(har);
    EXPECT_EQ(count(page, "<img"), 0u);
    EXPECT_FALSE(contains(page, "\xE2\x80\xA8"));
    EXPECT_EQ(figuresOf(page).at("source"), har);
}

TEST(HtmlPage, AllowsOnlyItsOwnInlineScriptAndStyle) {
    const std::string page = pageOf(fixture(kHostile));
    const std::regex policy(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src 'sha256-[A-Za-z0-9+/]{43}='; style-src 'sha256-[A-Za-z0-9+/]{43}='; "
        "base-uri 'none'; form-action 'none'\">");
    EXPECT_TRUE(std::regex_search(page, policy));
    // The policy comes before anything it governs.
    EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style>"));
    // Outside the data, nothing names a resource to load.
    std::string markup = page;
    for (const char *id : {"entries-data", "figures-data"}) {
        const std::string data = scriptText(markup, id);
        markup.erase(markup.find(data), data.size());
    }
    EXPECT_FALSE(contains(markup, "http-equiv=\"refresh\""));
    EXPECT_EQ(count(markup, "src="), 0u);
    EXPECT_EQ(count(markup, "href="), 0u);
    const std::size_t style = page.find("<style>");
    EXPECT_EQ(count(page.substr(style, page.find("</style>") - style), "url("), 0u);
}

TEST(HtmlPage, TheFiguresAreTheSummaryLines) {
    const std::string har = fixture("chromium-visit.har");
    const ProcessResult run = runHost({"--format", "html", "--summary", "har", har});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json figures = figuresOf(run.out);
    EXPECT_EQ(figures.at("source"), har);
    EXPECT_EQ(figures.at("conversion"), "convertTo");
    std::string line = std::to_string(figures.at("entries").get<int>()) + " entries; converted: ";
    for (std::size_t i = 0; i < figures.at("converted").size(); ++i) {
        const json &part = figures.at("converted")[i];
        line += (i ? ", " : "") + part[0].get<std::string>() + " " + std::to_string(part[1].get<int>());
    }
    line += "; faults: ";
    for (std::size_t i = 0; i < figures.at("faults").size(); ++i) {
        const json &fault = figures.at("faults")[i];
        line += (i ? ", " : "") + fault[0].get<std::string>() + " " + std::to_string(fault[1].get<int>());
    }
    if (figures.at("faults").empty()) line += "none";
    EXPECT_TRUE(contains(run.err, line + "\n")) << run.err << "\n" << line;
}

TEST(HtmlPage, AnEncodedRecordingShowsWhatEncodingMade) {
    TempDir dir;
    const std::string decoded = dir.path() + "/decoded.har";
    ASSERT_EQ(runHost({"--format", "har", "-o", decoded, "har", std::string(DFE_EXAMPLES_DIR) + "/exchange.har"})
                  .exitStatus, 0);
    const std::string page = pageOf(decoded, {"--encode"});
    EXPECT_EQ(figuresOf(page).at("conversion"), "convertFrom");
    const json header = entriesOf(page).at(0).at("lists").at("requestHeaders").at(2);
    EXPECT_EQ(header.at("V"), "Jürgen Müller");
    EXPECT_EQ(header.at("v"), "J%C3%BCrgen%20M%C3%BCller");
    // Only the values the decoded file marks are converted back.
    bool skipped = false;
    for (const json &entry : entriesOf(page))
        for (const json &pair : entry.at("lists").value("requestHeaders", json::array()))
            if (pair.value("s", false)) {
                EXPECT_TRUE(pair.at("v").is_null()) << pair.dump();
                skipped = true;
            }
    EXPECT_TRUE(skipped);
}

TEST(HtmlPage, IsAFormatOfHarModeOnly) {
    const ProcessResult raw = runHost({"--format", "html", "raw"}, "a");
    EXPECT_EQ(raw.exitStatus, 2);
    EXPECT_TRUE(contains(raw.err, "--format is for har mode only")) << raw.err;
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
    EXPECT_EQ(readFile(path), pageOf(fixture(kHostile)));
}

}  // namespace
