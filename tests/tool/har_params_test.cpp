// Parameters one by one: the URL's query and a form body split at '&' and
// the first '=', every name and value converted; the recorded queryString[]
// and postData.params only where the raw text is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// The first entry whose URL, after host and port, starts with `path` (or is
// `path` when `whole`).
json entryAt(const json &report, const std::string &method, const std::string &path,
             bool whole = false) {
    for (const json &entry : report.at("entries")) {
        const std::string url = entry.at("url");
        const std::string rest = url.substr(url.find('/', url.find("//") + 2));
        if (entry.at("method") == method && rest.compare(0, path.size(), path) == 0 &&
            (!whole || rest.size() == path.size()))
            return entry;
    }
    throw std::runtime_error("no entry " + method + " " + path);
}

struct Pair {
    std::string name;
    json value;
};

void expectPairs(const json &list, const std::vector<Pair> &expected) {
    ASSERT_EQ(list.size(), expected.size()) << list.dump(1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i].at("name"), expected[i].name) << i;
        EXPECT_EQ(list[i].at("value"), expected[i].value) << list[i].dump();
    }
}

const char kTypedQuery[] = "/search?q=caf%C3%A9+au+lait&tag=a%2Bb";

// Both recorders: mitmproxy's queryString[] lost the repeated 'tag', and
// chromium's holds the values already decoded; the split of the URL is what
// the user sent, whichever recorded it.
class RecordedVisit : public testing::TestWithParam<std::string> {};

TEST_P(RecordedVisit, SplitsTheUrlQueryAndDecodesEveryPair) {
    const json entry = entryAt(reportOf(GetParam()), "GET", kTypedQuery);
    const json &query = entry.at("queryString");
    ASSERT_EQ(query.size(), 7u) << query.dump(1);
    expectPairs(json(std::vector<json>(query.begin(), query.begin() + 6)),
                {{"q", "café au lait"}, {"tag", "a+b"}, {"tag", "€ sign"}, {"flag", ""},
                 {"empty", ""}, {"pct", "100%"}});
    for (int i : {0, 1, 2, 5}) EXPECT_TRUE(query[i].at("valueConverted").get<bool>()) << i;
}

TEST_P(RecordedVisit, FlagsAValueThatEndsAtPercentZeroZeroAndKeepsItsOriginal) {
    const json pair = entryAt(reportOf(GetParam()), "GET", kTypedQuery).at("queryString").at(6);
    EXPECT_EQ(pair.at("name"), "nul");
    EXPECT_EQ(pair.at("value"), "ab");
    EXPECT_EQ(pair.at("truncated"), true);
    EXPECT_EQ(pair.at("original"), "ab%00cd");
}

TEST_P(RecordedVisit, BrowserEncodedFormQueryDecodes) {
    const json entry = entryAt(reportOf(GetParam()), "GET",
                               "/search?q=caf%C3%A9+au+lait&tag=a%2Bb&tag=%E2%82%AC+sign", true);
    expectPairs(entry.at("queryString"), {{"q", "café au lait"}, {"tag", "a+b"}, {"tag", "€ sign"}});
}

TEST_P(RecordedVisit, PercentEncodedJsonInAQueryValueDecodes) {
    const json entry = entryAt(reportOf(GetParam()), "GET", "/api?x=");
    expectPairs(entry.at("queryString"), {{"x", "{\"a\":1}"}});
}

// The recorders wrote params already decoded ("a+b=c & 100% sûr"): decoding
// those again would turn '+' into a blank. The raw body is what counts.
TEST_P(RecordedVisit, FormBodyIsSplitFromTheRawTextNotFromTheRecordedParams) {
    const json entry = entryAt(reportOf(GetParam()), "POST", "/comment");
    expectPairs(entry.at("postData").at("params"),
                {{"name", "Jürgen Müller"}, {"comment", "a+b=c & 100% sûr"}});
}

TEST_P(RecordedVisit, JsonAndMultipartBodiesGiveNoParameters) {
    const json report = reportOf(GetParam());
    for (const char *path : {"/api", "/upload"}) {
        const json entry = entryAt(report, "POST", path);
        const json postData = entry.at("postData");
        EXPECT_TRUE(postData.is_null() || postData.at("params").empty()) << path << postData.dump();
    }
}

TEST_P(RecordedVisit, EncodedCookiesDecodeOneByOne) {
    const json cookies = entryAt(reportOf(GetParam()), "POST", "/comment").at("requestCookies");
    expectPairs(cookies, {{"greeting", "Grüße"},
                          {"display", "Jürgen Müller"},
                          {"city", {{"base64", "WvxyaWNo"}}},  // Latin-1 'ü': not UTF-8
                          {"session", "7f3a9c"}});
}

INSTANTIATE_TEST_SUITE_P(Recorders, RecordedVisit,
                         testing::Values("chromium-visit.har", "mitmproxy-visit.har"),
                         [](const auto &info) { return info.param.substr(0, info.param.find('-')); });

TEST(RecordedParams, UsedWhereTheRawTextIsMissing) {
    const json entry = reportOf("crafted-har11-params-only.har").at("entries").at(0);
    expectPairs(entry.at("postData").at("params"),
                {{"name", "Jürgen Müller"}, {"a+b", "100%"}, {"empty", ""}});
    // The URL has no query: the recorded queryString[] is all there is.
    expectPairs(entry.at("queryString"), {{"lang", "fr+de"}});
}

TEST(RecordedParams, EncodeRunsEveryPairThroughTheEncoder) {
    const json entry = reportOf("crafted-har11-params-only.har", {"--encode"}).at("entries").at(0);
    expectPairs(entry.at("postData").at("params"),
                {{"name", "J%25C3%25BCrgen%2BM%25C3%25BCller"}, {"a%252Bb", "100%2525"}, {"empty", ""}});
}

// The whole-field conversions stay as they were: the search path as a whole
// is not URL-encoded text, the parameters are.
TEST(WholeFields, SearchPathAndFormBodyStillConvertAsAWhole) {
    const json entry = entryAt(reportOf("chromium-visit.har"), "POST", "/comment");
    EXPECT_TRUE(entry.at("requestBody").is_null());
    EXPECT_EQ(entry.at("requestBodyOriginal"),
              "name=J%C3%BCrgen+M%C3%BCller&comment=a%2Bb%3Dc+%26+100%25+s%C3%BBr");
    EXPECT_NE(entry.at("result").at("code").get<int>() & 256, 0);
    EXPECT_FALSE(entry.at("parametersResult").is_null());
}

}  // namespace
