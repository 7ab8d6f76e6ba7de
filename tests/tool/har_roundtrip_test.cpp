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

// Takes recorded HAR files through decode, encode and decode again, and compares the documents of
// those steps with the recording. roundTrip starts the program three times through convertHar,
// each later run reading the previous run's JSON from a scratch folder. The parameterised tests
// repeat that trip for each fixture and walk the entries by index, using the paths listed under
// _urlencoding/converted to tell changed values from those that must stay equal. The last two
// tests check fixed values in one entry instead. A nonzero exit throws with the program's stderr,
// so no test compares output of a failed run.
json convertHar(const std::string &direction, const std::string &path) {
    const ProcessResult run = runHost({direction, "--format", "har", "har", path});
    if (run.exitStatus != 0) throw std::runtime_error(path + ": " + run.err);
    return json::parse(run.out);
}

// The recording and the three documents of its round trip.
struct RoundTrip {
    json recorded, decoded, encoded, decodedAgain;
};

// The returned documents are already parsed, so nothing in the result depends on the scratch
// folder once this returns. Passing them on with dump() means the tests compare JSON values, not
// the program's layout.
RoundTrip roundTrip(const std::string &name) {
    TempDir dir;
    RoundTrip trip;
    trip.recorded = readJson(fixture(name));
    trip.decoded = convertHar("--decode", fixture(name));
    trip.encoded = convertHar("--encode", dir.write("decoded.har", trip.decoded.dump()));
    trip.decodedAgain = convertHar("--decode", dir.write("encoded.har", trip.encoded.dump()));
    return trip;
}

// Takes an unsigned char because isalnum is undefined for negative values, which bytes of 0x80 and
// above would be where char is signed.
bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Text the encoder writes back byte for byte: unreserved bytes as they are,
// every other byte as '%' and two uppercase hex digits.
bool canonical(const std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (unreserved(static_cast<unsigned char>(text[i]))) continue;
        // A '+' fails here, since the encoder writes a space as %20. A '%' needs two characters
        // after it: in "a%2" it stands at 1, and 1 + 2 reaches the size 3, so the text is
        // rejected.
        if (text[i] != '%' || i + 2 >= text.size()) return false;
        const std::string hex = text.substr(i + 1, 2);
        if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }))
            return false;
        // An escaped unreserved byte is not canonical: %41 would come back as a plain A. The digit
        // check above keeps stoi from throwing.
        if (unreserved(static_cast<unsigned char>(std::stoi(hex, nullptr, 16)))) return false;
        i += 2;
    }
    return true;
}

// Gathers the JSON pointer of each scalar below value, depth first. An empty object or array adds
// no pointer, so it is not compared.
void collectLeaves(const json &value, const std::string &pointer, std::vector<std::string> &out) {
    if (value.is_object())
        for (const auto &item : value.items()) collectLeaves(item.value(), pointer + "/" + item.key(), out);
    else if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i) collectLeaves(value[i], pointer + "/" + std::to_string(i), out);
    else out.push_back(pointer);
}

// The pointers are relative to the entry, the same form collectLeaves gives when started with an
// empty pointer, so the two can be matched as text.
std::set<std::string> convertedPaths(const json &entry) {
    const json &list = entry.at("_urlencoding").at("converted");
    return std::set<std::string>(list.begin(), list.end());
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
            if (converted.count(leaf) != 0) continue;
            const json::json_pointer at(leaf);
            // Only recorded leaves are walked, so members that decoding adds, such as
            // _urlencoding, are no difference. The check comes first because at() throws on a
            // missing path.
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
            // Lists are converted only where they hold the text as sent.
            const json sent = recorded[i].at(json::json_pointer(path));
            if (!sent.is_string() || !canonical(sent)) continue;
            // Base64 text made of letters and digits alone would pass canonical(), yet the
            // conversion works on the bytes behind it, so such a body is left out.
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
    // Keeps the loop from passing without comparing anything. Fixtures whose name starts with
    // "crafted" may hold no canonical converted value.
    if (GetParam().rfind("crafted", 0) != 0) {
        EXPECT_GT(compared, 0u);
    }
}

// Lists with raw text behind them come back as recorded; one without (a
// HAR 1.1 params-only body) comes back in canonical encoding, checked above.
TEST_P(RoundTripOf, WithoutAnEditUrlBodyAndListsComeBackAsRecorded) {
    const RoundTrip trip = roundTrip(GetParam());
    const json &recorded = trip.recorded.at("log").at("entries");
    const json &encoded = trip.encoded.at("log").at("entries");
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const json &request = recorded[i].at("request");
        const json &back = encoded[i].at("request");
        EXPECT_EQ(back.at("url"), request.at("url")) << "entry " << i;
        if (request.at("url").get<std::string>().find('?') != std::string::npos) {
            // The null default makes a list that is absent on both sides compare equal, while one
            // that appears or vanishes fails.
            EXPECT_EQ(back.value("queryString", json()), request.value("queryString", json())) << "entry " << i;
        }
        if (!request.contains("postData") || !request.at("postData").contains("text")) continue;
        const json &postData = request.at("postData");
        EXPECT_EQ(back.at("postData").at("text"), postData.at("text")) << "entry " << i;
        EXPECT_EQ(back.at("postData").value("params", json()), postData.value("params", json())) << "entry " << i;
    }
}

TEST_P(RoundTripOf, TheLogKeepsItsVersionPagesAndCreator) {
    const RoundTrip trip = roundTrip(GetParam());
    const json &recorded = trip.recorded.at("log");
    const json &decoded = trip.decoded.at("log");
    EXPECT_EQ(decoded.at("version"), recorded.at("version"));
    EXPECT_EQ(decoded.at("creator"), recorded.at("creator"));
    EXPECT_EQ(decoded.contains("pages"), recorded.contains("pages"));
    if (recorded.contains("pages")) {
        EXPECT_EQ(decoded.at("pages"), recorded.at("pages"));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTripOf, testing::ValuesIn(kFixtureNames),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // mitmproxy-visit.har becomes mitmproxy_visit.
                             std::string name = info.param.substr(0, info.param.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(RoundTripValues, DecodedValuesReplaceTheRecordedOnes) {
    // The copy is needed: at() returns a reference into the temporary document, which ends with
    // this statement.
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
    // stays as typed on the way back; an edited form parameter of a
    // recorder that stores them decoded stays decoded in its list and is
    // encoded into the body.
    TempDir dir;
    json decoded = convertHar("--decode", fixture("chromium-visit.har"));
    json &entry = decoded["log"]["entries"][8];
    // This path is not in the entry's converted list, so its spaces must not turn into %20.
    entry["request"]["headers"][0]["value"] = "typed a b";
    entry["request"]["postData"]["params"][0]["value"] = "Jürgen Müller edited";
    const json encoded = convertHar("--encode", dir.write("edited.har", decoded.dump()));
    const json &back = encoded["log"]["entries"][8]["request"];
    EXPECT_EQ(back["headers"][0]["value"], "typed a b");
    EXPECT_EQ(back["postData"]["params"][0]["value"], "Jürgen Müller edited");
    // The body is built again from the list in form encoding: spaces become '+', ü becomes %C3%BC,
    // and the unedited second parameter is encoded along with the edited one.
    EXPECT_EQ(back["postData"]["text"],
              "name=J%C3%BCrgen+M%C3%BCller+edited&comment=a%2Bb%3Dc+%26+100%25+s%C3%BBr");
}

}  // namespace
