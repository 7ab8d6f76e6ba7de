// HAR out and back: `--format har` keeps every recorded value but those that
// converted; `--encode --format har` of that document gives the recording
// back wherever its encoding was canonical, and decoding again gives the same
// decoded document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

json convertHar(const std::string &direction, const std::string &path) {
    const ProcessResult run = runHost({direction, "--format", "har", "har", path});
    if (run.exitStatus != 0) throw std::runtime_error(path + ": " + run.err);
    return json::parse(run.out);
}

// The recording and the three documents of its round trip.
struct RoundTrip {
    json recorded, decoded, encoded, decodedAgain;
};

RoundTrip roundTrip(const std::string &name) {
    TempDir dir;
    RoundTrip trip;
    trip.recorded = readJson(fixture(name));
    trip.decoded = convertHar("--decode", fixture(name));
    trip.encoded = convertHar("--encode", dir.write("decoded.har", trip.decoded.dump()));
    trip.decodedAgain = convertHar("--decode", dir.write("encoded.har", trip.encoded.dump()));
    return trip;
}

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Text the encoder writes back byte for byte: unreserved bytes as they are,
// every other byte as '%' and two uppercase hex digits.
bool canonical(const std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (unreserved(static_cast<unsigned char>(text[i]))) continue;
        if (text[i] != '%' || i + 2 >= text.size()) return false;
        const std::string hex = text.substr(i + 1, 2);
        if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }))
            return false;
        if (unreserved(static_cast<unsigned char>(std::stoi(hex, nullptr, 16)))) return false;
        i += 2;
    }
    return true;
}

// The raw pairs of a query or form body, split at '&' and the first '='.
json rawPairs(const std::string &text) {
    json pairs = json::array();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (!part.empty())
            pairs.push_back({{"name", part.substr(0, equals)},
                             {"value", equals == std::string::npos ? "" : part.substr(equals + 1)}});
        start = end + 1;
    }
    return pairs;
}

std::string rawQuery(const std::string &url) {
    const std::size_t question = url.find('?');
    if (question == std::string::npos) return "";
    return url.substr(question + 1, url.find('#') == std::string::npos ? std::string::npos
                                                                       : url.find('#') - question - 1);
}

// The value the user sent at `pointer` of a recorded entry: parameters come
// from the raw query and form body where those exist.
json sentValue(const json &entry, const std::string &pointer) {
    const json &request = entry.at("request");
    const std::string query = rawQuery(request.at("url"));
    if (pointer.rfind("/request/queryString/", 0) == 0 && !query.empty())
        return rawPairs(query).at(json::json_pointer(pointer.substr(20)));
    if (pointer.rfind("/request/postData/params/", 0) == 0 && request.at("postData").contains("text"))
        return rawPairs(request.at("postData").at("text"))
            .at(json::json_pointer(pointer.substr(24)));
    return entry.at(json::json_pointer(pointer));
}

void collectLeaves(const json &value, const std::string &pointer, std::vector<std::string> &out) {
    if (value.is_object())
        for (const auto &item : value.items()) collectLeaves(item.value(), pointer + "/" + item.key(), out);
    else if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i) collectLeaves(value[i], pointer + "/" + std::to_string(i), out);
    else out.push_back(pointer);
}

std::set<std::string> convertedPaths(const json &entry) {
    const json &list = entry.at("_urlencoding").at("converted");
    return std::set<std::string>(list.begin(), list.end());
}

// Parameter lists are rebuilt from the raw text, so only leaves outside them
// are compared with the recording one for one.
bool rebuiltList(const std::string &pointer) {
    return pointer.rfind("/request/queryString/", 0) == 0 ||
           pointer.rfind("/request/postData/params/", 0) == 0;
}

class RoundTripOf : public testing::TestWithParam<std::string> {};

TEST_P(RoundTripOf, DecodeEncodeDecodeIsStable) {
    const RoundTrip trip = roundTrip(GetParam());
    EXPECT_EQ(trip.decodedAgain, trip.decoded);
}

TEST_P(RoundTripOf, DecodingKeepsEveryValueThatDidNotConvert) {
    const RoundTrip trip = roundTrip(GetParam());
    const json &recorded = trip.recorded.at("log").at("entries");
    const json &decoded = trip.decoded.at("log").at("entries");
    ASSERT_EQ(decoded.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const std::set<std::string> converted = convertedPaths(decoded[i]);
        std::vector<std::string> leaves;
        collectLeaves(recorded[i], "", leaves);
        for (const std::string &leaf : leaves) {
            if (converted.count(leaf) != 0 || rebuiltList(leaf)) continue;
            // A converted body is text now; its recorded encoding is kept
            // in _urlencoding for the way back.
            if (leaf == "/response/content/encoding" && converted.count("/response/content/text") != 0) {
                EXPECT_EQ(decoded[i]["_urlencoding"]["contentEncoding"], recorded[i].at(json::json_pointer(leaf)));
                continue;
            }
            const json::json_pointer at(leaf);
            ASSERT_TRUE(decoded[i].contains(at)) << "entry " << i << " lost " << leaf;
            EXPECT_EQ(decoded[i].at(at), recorded[i].at(at)) << "entry " << i << " " << leaf;
        }
    }
}

TEST_P(RoundTripOf, EncodingGivesBackEveryCanonicalValueThatConverted) {
    const RoundTrip trip = roundTrip(GetParam());
    const json &recorded = trip.recorded.at("log").at("entries");
    const json &decoded = trip.decoded.at("log").at("entries");
    const json &encoded = trip.encoded.at("log").at("entries");
    std::size_t compared = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        for (const std::string &path : convertedPaths(decoded[i])) {
            const json sent = sentValue(recorded[i], path);
            if (!sent.is_string() || !canonical(sent)) continue;
            const bool base64Body = path == "/response/content/text" &&
                                    recorded[i]["response"]["content"].value("encoding", "") == "base64";
            if (base64Body) continue;
            EXPECT_EQ(encoded[i].at(json::json_pointer(path)), sent) << "entry " << i << " " << path;
            ++compared;
        }
        EXPECT_EQ(encoded[i]["response"]["content"].value("encoding", ""),
                  recorded[i]["response"]["content"].value("encoding", ""))
            << "entry " << i;
    }
    if (GetParam().rfind("crafted", 0) != 0) {
        EXPECT_GT(compared, 0u);
    }
}

TEST_P(RoundTripOf, TheLogKeepsItsPagesAndCreatorAndIsHar12) {
    const RoundTrip trip = roundTrip(GetParam());
    const json &recorded = trip.recorded.at("log");
    const json &decoded = trip.decoded.at("log");
    EXPECT_EQ(decoded.at("version"), "1.2");
    EXPECT_EQ(decoded.at("creator"), recorded.at("creator"));
    EXPECT_EQ(decoded.contains("pages"), recorded.contains("pages"));
    if (recorded.contains("pages")) {
        EXPECT_EQ(decoded.at("pages"), recorded.at("pages"));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTripOf, testing::ValuesIn(kFixtureNames),
                         [](const auto &info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(RoundTripValues, DecodedValuesReplaceTheRecordedOnes) {
    const json entries = convertHar("--decode", fixture("chromium-visit.har")).at("log").at("entries");
    const json &comment = entries.at(8).at("request");
    EXPECT_EQ(comment.at("postData").at("params").at(1).at("value"), "a+b=c & 100% sûr");
    const json &cookies = comment.at("cookies");
    EXPECT_EQ(cookies.at(0).at("value"), "Grüße");
    EXPECT_EQ(entries.at(8).at("_urlencoding").at("conversion"), "convertTo");
    // The URL is never rewritten.
    EXPECT_EQ(comment.at("url"), readJson(fixture("chromium-visit.har"))["log"]["entries"][8]["request"]["url"]);
}

TEST(RoundTripValues, OnlyTheListedPathsConvertBack) {
    // A value the user edited into the decoded document that is not listed
    // stays as typed on the way back.
    TempDir dir;
    json decoded = convertHar("--decode", fixture("chromium-visit.har"));
    json &entry = decoded["log"]["entries"][8];
    entry["request"]["headers"][0]["value"] = "typed a b";
    entry["request"]["postData"]["params"][0]["value"] = "Jürgen Müller edited";
    const json encoded = convertHar("--encode", dir.write("edited.har", decoded.dump()));
    const json &back = encoded["log"]["entries"][8]["request"];
    EXPECT_EQ(back["headers"][0]["value"], "typed a b");
    EXPECT_EQ(back["postData"]["params"][0]["value"], "J%C3%BCrgen%20M%C3%BCller%20edited");
}

}  // namespace
