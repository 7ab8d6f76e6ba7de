// HAR out byte for byte, and the edit of a decoded HAR carried into the
// request by --encode: what a replay sends is the recording with the edit.
#include <gtest/gtest.h>

#include <string>

#include "har_support.h"

namespace {

using namespace har_test;

// The given options go in front of the fixed arguments, so {"--encode"} turns the same call round.
// A run that fails throws with the path and its stderr, which keeps a bad run from showing up as a
// JSON parse error in the caller.
std::string convertText(const std::vector<std::string> &options, const std::string &path) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--format", "har", "har", path});
    const ProcessResult run = runHost(arguments);
    if (run.exitStatus != 0) throw std::runtime_error(path + ": " + run.err);
    return run.out;
}

// --- Untouched members keep their recorded text ---

TEST(AsRecorded, NumbersEscapesVersionAndLayoutKeepTheirRecordedText) {
    // Searched as text, not parsed: a parser would make 12.50 equal to 12.5 and an escaped é equal
    // to a plain one, and so hide the differences this test is about.
    const std::string out = convertText({}, fixture("crafted-as-recorded.har"));
    for (const char *text : {"\"version\": \"1.1\"", "\"time\": 12.50", "\"headersSize\": -1.0",
                             "\"bodySize\": 1e1", "{\"send\": 0.0, \"wait\": 1.5e0, \"receive\": -1}",
                             "{\"name\": \"X-Note\", \"value\": \"caf\\u00e9 \\/ sp%C3%A9cial\"}",
                             "{\"name\": \"q\", \"value\": \"café au lait\", \"comment\": \"sorted by name\"}",
                             "\"content\": {\"text\": \"WvxyaWNo\", \"encoding\": \"base64\"},"})
        EXPECT_TRUE(contains(out, text)) << text << "\n" << out;
}

TEST(AsRecorded, NothingIsMadeUpAndNothingDropped) {
    const json entries = json::parse(convertText({}, fixture("crafted-as-recorded.har")))["log"]["entries"];
    const json &first = entries[0];
    // A body that decoded to bytes that are not text gains "encoding".
    EXPECT_EQ(first["response"]["content"],
              json({{"text", "WvxyaWNo"}, {"encoding", "base64"}}));  // "Z\xFCrich"
    // A size the converter could fill in with a default must not turn up in the output.
    EXPECT_FALSE(first["response"].contains("headersSize"));
    // Params recorded beside an empty form text are kept.
    EXPECT_EQ(entries[1]["request"]["postData"]["params"], json::parse(R"([{"name": "kept", "value": "as recorded"}])"));
    // A body recorded as base64 that decodes to text stays base64.
    EXPECT_EQ(entries[1]["response"]["content"]["encoding"], "base64");
    EXPECT_EQ(entries[1]["response"]["content"]["text"], "YSBi");  // "a b"
}

// The request list keeps the order of the recording, while the pairs under _urlencoding follow the
// URL. recordedIndex ties the two together: it is the position in the recorded list of the element
// that a URL parameter stands for.
TEST(AsRecorded, AListStoredAsSentIsDecodedInItsOwnOrderAndOneStoredDecodedIsLeft) {
    const json sent = json::parse(convertText({}, fixture("crafted-as-recorded.har")))["log"]["entries"][0];
    EXPECT_EQ(sent["request"]["queryString"],
              json::parse(R"([{"name": "flag", "value": ""}, {"name": "q", "value": "café au lait", "comment": "sorted by name"},
                              {"name": "tag", "value": "a+b"}, {"name": "tag", "value": "€"}])"));
    // In the URL q comes first and flag last; in the recorded list flag is element 0 and q element
    // 1.
    const json &split = sent["_urlencoding"]["queryString"];
    ASSERT_EQ(split.size(), 4u);
    EXPECT_EQ(split[0]["recordedIndex"], 1);  // q
    EXPECT_EQ(split[3]["recordedIndex"], 0);  // flag
    // mitmproxy stores the query decoded and keeps one "tag" of two.
    const json decoded = json::parse(convertText({}, fixture("mitmproxy-visit.har")))["log"]["entries"][2];
    const json recorded = readJson(fixture("mitmproxy-visit.har"))["log"]["entries"][2];
    // This list was decoded when it was stored, so it must come out equal to the recording: a
    // second decode would turn a literal '+' into a blank.
    EXPECT_EQ(decoded["request"]["queryString"], recorded["request"]["queryString"]);
    EXPECT_EQ(decoded["_urlencoding"]["queryString"][2]["value"], "€ sign");
    // The second tag of the URL has no element of its own in the recorded list, so it carries no
    // link.
    EXPECT_FALSE(decoded["_urlencoding"]["queryString"][2].contains("recordedIndex"));
}

// A value decoded up to '%00' stands for a recorded one that goes on with
// a NUL there, and for no other.
TEST(AsRecorded, AValueCutAtPercentZeroZeroMatchesOnlyWithItsNul) {
    TempDir dir;
    // Takes the recorded value as JSON text, quotes included, and gives the recordedIndex of the
    // URL's only parameter, or -1 when the output has no such link.
    const auto recordedIndexFor = [&](const std::string &recordedValue) {
        const std::string path = dir.write(
            "cut.har", "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"},"
                       " \"entries\": [{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/?a=ab%00cd\","
                       " \"queryString\": [{\"name\": \"a\", \"value\": " + recordedValue + "}]}, \"response\": {}}]}}");
        return json::parse(convertText({}, path))["log"]["entries"][0]["_urlencoding"]["queryString"][0]
            .value("recordedIndex", -1);
    };
    EXPECT_EQ(recordedIndexFor("\"ab\\u0000cd\""), 0);
    // Same length and same first two characters, but X where the NUL should be: comparing the
    // decoded prefix "ab" alone would wrongly accept it.
    EXPECT_EQ(recordedIndexFor("\"abXcd\""), -1);
}

// The reader takes the first of two members of one name; so does the writer.
TEST(AsRecorded, OfTwoMembersOfOneNameTheFirstConverts) {
    TempDir dir;
    const std::string path = dir.write(
        "twice.har", "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"},"
                     " \"entries\": [{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/\", \"headers\":"
                     " [{\"name\": \"X\", \"value\": \"a%20b\", \"value\": \"c%20d\"}]}, \"response\": {}}]}}");
    const std::string out = convertText({}, path);
    // Compared as text because a parsed object holds one member of a name; here both must be seen,
    // the first decoded and the second still "c%20d".
    EXPECT_TRUE(contains(out, "{\"name\": \"X\", \"value\": \"a b\", \"value\": \"c%20d\"}")) << out;
}

// Links are used up: once a recorded element is matched to a parameter, it cannot match another
// one. The helper puts a query and a recorded list into a one-entry HAR and returns the link of
// each parameter in URL order, with -1 for none.
TEST(AsRecorded, EachParameterStandsForOneRecordedElement) {
    TempDir dir;
    const auto linksOf = [&](const std::string &query, const std::string &recorded) {
        const std::string path = dir.write(
            "twice.har", "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"},"
                         " \"entries\": [{\"request\": {\"method\": \"GET\", \"url\": \"http://h.example/?" + query +
                         "\", \"queryString\": " + recorded + "}, \"response\": {}}]}}");
        const json out = json::parse(convertText({}, path));
        json links = json::array();
        for (const json &parameter : out["log"]["entries"][0]["_urlencoding"]["queryString"])
            links.push_back(parameter.value("recordedIndex", -1));
        return links;
    };
    const std::string twice = R"([{"name": "t", "value": "a"}, {"name": "t", "value": "a"}])";
    // Equal pairs are told apart by order alone, so the links are 0 and 1, not 0 twice.
    EXPECT_EQ(linksOf("t=a&t=a", twice), json({0, 1}));
    // Two recorded elements cannot both stand for one parameter.
    EXPECT_EQ(linksOf("t=a", twice), json({-1}));
}

// --- Edits reach the URL and the form body ---

struct Edited {
    // The request of the edited entry after the way back, not the whole HAR.
    json encoded;
    // Kept although the run succeeded, since an edit that could not be carried over is reported
    // here and not by the exit status.
    std::string err;
};

// Decodes `name`, applies `edit` to entry `index`, encodes back.
template <typename Edit>
Edited editAndEncode(const std::string &name, std::size_t index, Edit edit) {
    TempDir dir;
    json decoded = json::parse(convertText({}, fixture(name)));
    // The edit gets the request alone. The _urlencoding member lies beside it in the entry and
    // stays as the decode wrote it.
    edit(decoded["log"]["entries"][index]["request"]);
    const ProcessResult run =
        runHost({"--encode", "--format", "har", "har", dir.write("edited.har", decoded.dump())});
    if (run.exitStatus != 0) throw std::runtime_error(run.err);
    return {json::parse(run.out)["log"]["entries"][index]["request"], run.err};
}

const std::string kSearch = "http://127.0.0.1:33813/search?";
// The query of entry 2 as recorded; the case None expects it back byte for byte. It mixes '+' for
// a blank, a repeated name, a name without '=', an empty value and a %00. The edits address its
// parameters by position: q is 0, the two tags 1 and 2, flag 3, empty 4, pct 5 and nul 6.
const std::string kQuery = "q=caf%C3%A9+au+lait&tag=a%2Bb&tag=%E2%82%AC+sign&flag&empty=&pct=100%25&nul=ab%00cd";

// One edit of the decoded request and the query expected after encoding. The edit is a plain
// function pointer, so the lambdas in the table cannot capture; they can still use kSearch, which
// has static storage. A null url stands for the unchanged kQuery.
struct EditCase {
    const char *name;
    void (*edit)(json &request);
    const char *url;  // after kSearch
};

const EditCase kEdits[] = {
    // Blanks as the query writes them: '+'.
    {"Value", [](json &r) { r["queryString"][0]["value"] = "a b"; },
     "q=a+b&tag=a%2Bb&tag=%E2%82%AC+sign&flag&empty=&pct=100%25&nul=ab%00cd"},
    {"SecondOfTwoWithOneName", [](json &r) { r["queryString"][2]["value"] = "£"; },
     "q=caf%C3%A9+au+lait&tag=a%2Bb&tag=%C2%A3&flag&empty=&pct=100%25&nul=ab%00cd"},
    {"Name", [](json &r) { r["queryString"][5]["name"] = "per cent"; },
     "q=caf%C3%A9+au+lait&tag=a%2Bb&tag=%E2%82%AC+sign&flag&empty=&per+cent=100%25&nul=ab%00cd"},
    {"ValueOfANameAlone", [](json &r) { r["queryString"][3]["value"] = "on"; },
     "q=caf%C3%A9+au+lait&tag=a%2Bb&tag=%E2%82%AC+sign&flag=on&empty=&pct=100%25&nul=ab%00cd"},
    {"ToEmpty", [](json &r) { r["queryString"][0]["value"] = ""; },
     "q=&tag=a%2Bb&tag=%E2%82%AC+sign&flag&empty=&pct=100%25&nul=ab%00cd"},
    {"UrlItself", [](json &r) { r["url"] = kSearch + "q=tea&tag=a%2Bb&tag=x&flag&empty=&pct=1&nul=n"; },
     "q=tea&tag=a%2Bb&tag=x&flag&empty=&pct=1&nul=n"},
    {"UrlAndAParameter",
     [](json &r) {
         r["url"] = kSearch + "q=tea&tag=a%2Bb&tag=x&flag&empty=&pct=1&nul=n";
         r["queryString"][1]["value"] = "b";
     },
     "q=tea&tag=b&tag=x&flag&empty=&pct=1&nul=n"},
    {"None", [](json &) {}, nullptr},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const EditCase &edit, std::ostream *out) { *out << edit.name; }

class QueryEdit : public testing::TestWithParam<EditCase> {};

TEST_P(QueryEdit, ReachesTheUrlAndLeavesEveryOtherParameterAsSent) {
    const Edited edited = editAndEncode("chromium-visit.har", 2, GetParam().edit);
    const char *url = GetParam().url;
    EXPECT_EQ(edited.encoded["url"], kSearch + (url != nullptr ? url : kQuery.c_str()));
    // An edit that was carried over leaves no message, so a silent run is part of the result.
    EXPECT_EQ(edited.err, "");
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Edits, QueryEdit, testing::ValuesIn(kEdits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QueryEditOfAChangedUrl, AUrlWithOtherParametersIsKeptAndTheListEditIsNot) {
    for (const std::string &query : {std::string("only=1"), kQuery + "&more=1"}) {
        const Edited edited = editAndEncode("chromium-visit.har", 2, [&](json &r) {
            r["url"] = kSearch + query;
            r["queryString"][0]["value"] = "lost";
        });
        EXPECT_EQ(edited.encoded["url"], kSearch + query);
        EXPECT_TRUE(contains(edited.err, "at /log/entries/2/request/queryString/0: edited, but the raw text no "
                                         "longer has the parameters it was decoded from"))
            << edited.err;
        // Undone in the list too, so that list and URL say the same.
        EXPECT_EQ(edited.encoded["queryString"][0]["value"], "café au lait");
    }
}

// A URL given more parameters with its list left alone is an edit that
// reaches the request whole: nothing to warn of.
TEST(QueryEditOfAChangedUrl, AChangedUrlAloneIsNoLostEdit) {
    const Edited edited = editAndEncode("chromium-visit.har", 2, [&](json &r) { r["url"] = kSearch + kQuery + "&more=1"; });
    EXPECT_EQ(edited.encoded["url"], kSearch + kQuery + "&more=1");
    EXPECT_EQ(edited.err, "");
}

// Here params repeat the body text undecoded. Decoding changes them to readable values, and
// encoding has to bring both the text and the list back to the form that is sent.
TEST(FormEdit, ReachesTheBodyOfARecorderThatStoresParamsAsSent) {
    TempDir dir;
    const std::string path = dir.write(
        "form.har",
        "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\", \"version\": \"1\"}, \"entries\": [{"
        "\"request\": {\"method\": \"POST\", \"url\": \"http://h.example/f\", \"postData\": {"
        "\"mimeType\": \"application/x-www-form-urlencoded\", \"text\": \"a=1+2&b=%7E\","
        " \"params\": [{\"name\": \"a\", \"value\": \"1+2\"}, {\"name\": \"b\", \"value\": \"%7E\"}]}},"
        " \"response\": {}}]}}");
    json decoded = json::parse(convertText({}, path));
    json &params = decoded["log"]["entries"][0]["request"]["postData"]["params"];
    // Shows that the list was taken as stored undecoded, with '+' read as a blank; the edit below
    // relies on that.
    ASSERT_EQ(params[0]["value"], "1 2");
    params[1]["value"] = "~!";
    const json back = json::parse(convertText({"--encode"}, dir.write("edited.har", decoded.dump())));
    const json &postData = back["log"]["entries"][0]["request"]["postData"];
    // The untouched a keeps its '+' rather than becoming 1%202. In the edited b the '~' stays
    // plain and just the '!' is encoded, so the recorded %7E is gone.
    EXPECT_EQ(postData["text"], "a=1+2&b=~%21");
    // The list holds the text as sent again: as recorded, and the edit encoded.
    EXPECT_EQ(postData["params"], json::parse(R"([{"name": "a", "value": "1+2"}, {"name": "b", "value": "~%21"}])"));
}

}  // namespace
