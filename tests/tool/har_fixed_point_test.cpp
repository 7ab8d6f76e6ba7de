// Decoding then encoding a HAR with no edit in between gives the recording
// back byte for byte; an edit changes what was edited and nothing else, or
// says out loud why not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// A one-entry HAR around `request` (its members, without braces), laid out
// on one line.
std::string oneEntry(const std::string &request, const std::string &log = R"("version": "1.2", )") {
    return R"({"log": {)" + log + R"("entries": [{"request": {"method": "POST", "url": "http://h/p?q=a+b", )" +
           request + R"(}, "response": {"status": 200, "headers": [], "content": {"text": ""}}}]}})" + "\n";
}

// JSON text that may hold a proxy's lone surrogate escapes, which the JSON
// library refuses: each is read as the Latin-1 character of its byte.
json parseRecorded(std::string text) {
    for (std::size_t at = text.find("\\udc"); at != std::string::npos; at = text.find("\\udc", at))
        text.replace(at, 4, "\\u00");
    return json::parse(text);
}

ProcessResult run(const std::vector<std::string> &options, const std::string &path) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"har", path});
    return runHost(arguments);
}

// The decoded HAR of `text`, and what encoding it back gives.
struct Trip {
    std::string decoded, encoded, err;
};

Trip roundTrip(const std::string &text) {
    TempDir dir;
    const ProcessResult decoded = run({"--format", "har"}, dir.write("rec.har", text));
    if (decoded.exitStatus != 0) throw std::runtime_error(decoded.err);
    const ProcessResult encoded = run({"--encode", "--format", "har"}, dir.write("decoded.har", decoded.out));
    if (encoded.exitStatus != 0) throw std::runtime_error(encoded.err);
    return {decoded.out, encoded.out, decoded.err + encoded.err};
}

TEST(FixedPoint, EveryFixtureComesBackByteForByte) {
    std::vector<std::string> names = kFixtureNames;
    names.insert(names.end(), {"mitmproxy-latin1.har", "crafted-hostile.har"});
    for (const std::string &name : names) {
        const std::string recorded = readFile(fixture(name));
        EXPECT_EQ(roundTrip(recorded).encoded, recorded) << name;
    }
}

// Values whose recorded text is not the encoding the plug-in writes: each
// keeps it, as do the escapes of the JSON string that holds it.
struct RecordedText {
    const char *name;
    std::string request;
};

void PrintTo(const RecordedText &text, std::ostream *out) { *out << text.name; }

class NonCanonicalText : public testing::TestWithParam<RecordedText> {};

TEST_P(NonCanonicalText, ComesBackAsRecorded) {
    const std::string recorded = oneEntry(GetParam().request);
    const Trip trip = roundTrip(recorded);
    EXPECT_EQ(trip.encoded, recorded);
    // What decoding wrote in its place is the decoded text; only the marks
    // hold the recorded one.
    json entry = json::parse(trip.decoded)["log"]["entries"][0];
    EXPECT_FALSE(entry["_urlencoding"]["recorded"].empty()) << trip.decoded;
    entry.erase("_urlencoding");
    EXPECT_FALSE(contains(entry.dump(), "J%C3%BCrgen")) << trip.decoded;
}

INSTANTIATE_TEST_SUITE_P(
    Values, NonCanonicalText,
    testing::Values(
        RecordedText{"HeaderWithPlus", R"("headers": [{"name": "X-Display-Name", "value": "J%C3%BCrgen+M%C3%BCller"}])"},
        RecordedText{"CookieWithPlus", R"("cookies": [{"name": "display", "value": "J%C3%BCrgen+def"}])"},
        RecordedText{"LowercaseHex", R"("headers": [{"name": "X", "value": "J%C3%BCrgen%2fb"}])"},
        RecordedText{"EscapedMark", R"("headers": [{"name": "X", "value": "J%C3%BCrgen%2D%7e"}])"},
        RecordedText{"JsonEscapes", R"("headers": [{"name": "X", "value": "J%C3%BCrgen\u002B\u0041"}])"},
        RecordedText{"ValueBeforeName", R"("headers": [{"value": "J%C3%BCrgen+x", "name": "X%2dY"}])"},
        RecordedText{"PlainTextBody",
                     R"("headers": [], "postData": {"mimeType": "text/plain", "text": "J%C3%BCrgen+with%20no%20form"})"},
        RecordedText{"Base64Body", R"("headers": [], "postData": {"mimeType": "text/plain", "encoding": "base64",)"
                                   R"( "text": "SiVDMyVCQ3JnZW4rJUZD"})"}),
    [](const auto &info) { return std::string(info.param.name); });

// A log without a version or a creator gains them to stay valid HAR, and a
// byte order mark is left out so that any JSON tool reads the file: encoding
// takes both back, whatever the layout.
TEST(FixedPoint, WhatDecodingAddsToTheLogGoesAgain) {
    const std::string entry =
        R"({"request": {"method": "GET", "url": "http://h/?a=b+c", "headers": [{"name": "X", "value": "a+b"}]}})";
    const std::vector<std::string> files = {
        R"({"log":{"entries":[)" + entry + "]}}",
        "\xEF\xBB\xBF{\n  \"log\": {\n    \"entries\": [\n      " + entry + "\n    ],\n    \"version\": \"1.2\"\n  }\n}\n",
        R"({ "log" : { "creator": {"name":"x","version":"1"}, "entries" : [ )" + entry + " , " + entry + " ] } }  \n",
        "\xEF\xBB\xBF{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"x\"}, \"entries\": []}}",
        // Blanks before a comma stay with the member before it.
        R"({"log": {"version": "1.2", "_note": 1 ,"entries": [)" + entry + "]}}",
        R"({"log": {"_note": 1	 ,	"entries": [)" + entry + "]}}",
    };
    for (const std::string &file : files) {
        const Trip trip = roundTrip(file);
        EXPECT_EQ(trip.encoded, file);
        ASSERT_NE(trip.decoded.substr(0, 3), "\xEF\xBB\xBF") << trip.decoded;
        const json log = json::parse(trip.decoded)["log"];
        EXPECT_TRUE(log.contains("version") && log.contains("creator")) << trip.decoded;
    }
}

// A writer may escape any character of a member name; the names are read
// as any JSON reader reads them.
TEST(FixedPoint, MemberNamesWrittenWithEscapesAreTheirNames) {
    const std::string recorded = oneEntry(
        R"("headers": [], "qu\u0065ryString": [{"name": "a", "v\u0061lue": "Z\udcfcrich"}, {"name": "b", "value": "1"}], )"
        R"("postData": {"mimeType": "text/plain", "\u0065ncoding": "base64", "text": "SiVDMyVCQ3JnZW4rJUZD"})");
    const Trip trip = roundTrip(recorded);
    EXPECT_EQ(trip.encoded, recorded);
    EXPECT_FALSE(contains(trip.decoded, "Z\\udcfc\"")) << trip.decoded;
    EXPECT_EQ(json::parse(trip.decoded)["log"]["entries"][0]["request"]["postData"].count("encoding"), 1u);
}

// --- Edits ---

struct Edited {
    int exitStatus;
    json request;
    std::string err;
};

// Decodes `text`, lets `edit` change the decoded document, encodes it back.
template <typename Edit>
Edited editAndEncode(const std::string &text, Edit edit, const std::vector<std::string> &options = {}) {
    TempDir dir;
    const ProcessResult decoded = run({"--format", "har"}, dir.write("rec.har", text));
    if (decoded.exitStatus != 0) throw std::runtime_error(decoded.err);
    json document = json::parse(decoded.out);
    edit(document["log"]["entries"][0]);
    std::vector<std::string> encode = {"--encode", "--format", "har"};
    encode.insert(encode.end(), options.begin(), options.end());
    const ProcessResult encoded = run(encode, dir.write("edited.har", document.dump()));
    json request = encoded.exitStatus == 0 ? parseRecorded(encoded.out)["log"]["entries"][0]["request"] : json();
    return {encoded.exitStatus, request, encoded.err};
}

TEST(Edit, OfOneValueLeavesItsNeighboursAsRecorded) {
    const std::string recorded = oneEntry(
        R"("headers": [{"name": "A", "value": "J%C3%BCrgen+M%C3%BCller"}, {"name": "B", "value": "x%2fy"}])");
    const Edited edited = editAndEncode(recorded, [](json &entry) { entry["request"]["headers"][1]["value"] = "a b/c"; });
    ASSERT_EQ(edited.exitStatus, 0) << edited.err;
    EXPECT_EQ(edited.request["headers"][0]["value"], "J%C3%BCrgen+M%C3%BCller");
    EXPECT_EQ(edited.request["headers"][1]["value"], "a%20b%2Fc");
    EXPECT_EQ(edited.err, "");
}

// An element taken out of a list leaves "recorded" naming one past its end.
TEST(Edit, ThatShortensAListLeavesTheOthersAsRecorded) {
    const std::string recorded = oneEntry(
        R"("headers": [{"name": "A", "value": "J%C3%BCrgen+M%C3%BCller"}, {"name": "B", "value": "x%2fy"}])");
    const Edited edited = editAndEncode(recorded, [](json &entry) { entry["request"]["headers"].erase(1); });
    ASSERT_EQ(edited.exitStatus, 0) << edited.err;
    ASSERT_EQ(edited.request["headers"].size(), 1u);
    EXPECT_EQ(edited.request["headers"][0]["value"], "J%C3%BCrgen+M%C3%BCller");
}

TEST(Edit, OfAValueRecordedWithPlusIsWrittenWithPlus) {
    const std::string recorded = oneEntry(R"("headers": [{"name": "A", "value": "J%C3%BCrgen+M%C3%BCller"}])");
    const Edited edited = editAndEncode(recorded, [](json &entry) { entry["request"]["headers"][0]["value"] = "a b"; });
    EXPECT_EQ(edited.request["headers"][0]["value"], "a+b");
}

// An edit that only reorders the characters of a value is an edit.
TEST(Edit, ThatReordersAValueIsTold) {
    const std::string recorded = oneEntry(R"("headers": [{"name": "A", "value": "J%C3%BCrgen+M%C3%BCller"}])");
    const Edited edited =
        editAndEncode(recorded, [](json &entry) { entry["request"]["headers"][0]["value"] = "Müller Jürgen"; });
    EXPECT_EQ(edited.request["headers"][0]["value"], "M%C3%BCller+J%C3%BCrgen");
}

// A text that writes blanks both ways has no one style: the edit is canonical.
TEST(Edit, OfAFormWithBothKindsOfBlankIsCanonical) {
    const std::string recorded = oneEntry(
        R"("headers": [], "postData": {"mimeType": "application/x-www-form-urlencoded", "text": "a=x+y&b=1%202", )"
        R"("params": [{"name": "a", "value": "x y"}, {"name": "b", "value": "1 2"}]})");
    const Edited edited =
        editAndEncode(recorded, [](json &entry) { entry["request"]["postData"]["params"][0]["value"] = "p q"; });
    EXPECT_EQ(edited.request["postData"]["text"], "a=p%20q&b=1%202");
}

// An empty value is URL-encoded text as well: its edit is encoded.
TEST(Edit, OfAnEmptyValueIsEncoded) {
    const std::string recorded =
        R"({"log": {"version": "1.2", "creator": {"name": "t"}, "entries": [{"request": {"method": "GET", )"
        R"("url": "http://h/p", "headers": [{"name": "X", "value": ""}], "queryString": [{"name": "sort", "value": ""}]}}]}})";
    const Edited edited = editAndEncode(recorded, [](json &entry) {
        entry["request"]["headers"][0]["value"] = "a b";
        entry["request"]["queryString"][0]["value"] = "x y";
    });
    EXPECT_EQ(edited.request["headers"][0]["value"], "a%20b");
    EXPECT_EQ(edited.request["queryString"][0]["value"], "x%20y");
}

// A form body of one escaped name decodes as a field ("K&R"); its
// parameter's edit goes into the body as recorded.
TEST(Edit, OfAFormOfOneNameReachesItsRecordedText) {
    const std::string recorded = oneEntry(
        R"("headers": [], "postData": {"mimeType": "application/x-www-form-urlencoded", "text": "K%26R", )"
        R"("params": [{"name": "K&R", "value": ""}]})");
    const Edited edited =
        editAndEncode(recorded, [](json &entry) { entry["request"]["postData"]["params"][0]["value"] = "v"; });
    EXPECT_EQ(edited.request["postData"]["text"], "K%26R=v");
    EXPECT_EQ(edited.err, "");
}

TEST(Edit, OfAQueryKeepsTheUrlsFragment) {
    const std::string recorded =
        R"({"log": {"version": "1.2", "creator": {"name": "t"}, "entries": [{"request": {"method": "GET", )"
        R"("url": "http://h/p?q=a+b&r=1#part", "headers": [], "queryString": [{"name": "q", "value": "a b"}, )"
        R"({"name": "r", "value": "1"}]}}]}})";
    const Edited edited = editAndEncode(recorded, [](json &entry) { entry["request"]["queryString"][1]["value"] = "2"; });
    EXPECT_EQ(edited.request["url"], "http://h/p?q=a+b&r=2#part");
}

// What a proxy writes for a form sent in Latin-1: the bytes that are not
// UTF-8 as lone surrogate escapes.
std::string latin1Form(const std::string &mimeType) {
    return oneEntry(R"("headers": [{"name": "X-City", "value": "Z\udcfcrich"}], "postData": {"mimeType": ")" +
                    mimeType +
                    R"(", "text": "note=caf%E9+noir&city=Z%FCrich", "params": [{"name": "note", "value": "caf\udce9 noir"}, )"
                    R"({"name": "city", "value": "Z\udcfcrich"}]})");
}

TEST(NotUtf8, IsWrittenAsTextThatEveryJsonToolKeeps) {
    const Trip trip = roundTrip(latin1Form("application/x-www-form-urlencoded; charset=ISO-8859-1"));
    // Only "_urlencoding" still holds the escapes, as text of its own.
    const json decoded = json::parse(trip.decoded);
    const json &request = decoded["log"]["entries"][0]["request"];
    EXPECT_EQ(request["postData"]["params"][0]["value"], "café noir");
    EXPECT_EQ(request["headers"][0]["value"], "Z\xEF\xBF\xBDrich");
    EXPECT_FALSE(contains(trip.decoded, "\"Z\\udcfc")) << trip.decoded;
}

// jq and Python's json both write U+FFFD or the characters where the
// recording had escapes; an entry nobody edited still goes out as recorded.
TEST(NotUtf8, SurvivesAToolThatRewritesEveryEscape) {
    for (const char *mimeType : {"application/x-www-form-urlencoded; charset=ISO-8859-1",
                                 "application/x-www-form-urlencoded"}) {
        const std::string recorded = latin1Form(mimeType);
        TempDir dir;
        const ProcessResult decoded = run({"--format", "har"}, dir.write("rec.har", recorded));
        // nlohmann's dump writes every non-ASCII character as UTF-8, as jq does.
        const std::string rewritten = json::parse(decoded.out).dump(2);
        const ProcessResult encoded = run({"--encode", "--format", "har"}, dir.write("tool.har", rewritten));
        ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
        EXPECT_EQ(parseRecorded(encoded.out), parseRecorded(recorded)) << mimeType;
        EXPECT_EQ(encoded.err, "");
    }
}

// Wherever such bytes stand in an entry (a response's cookies, its status
// text, a custom member), the decoded HAR is plain UTF-8 that any tool keeps,
// and encoding gives the recording back.
TEST(NotUtf8, AnywhereInTheEntryIsWrittenAsTextAndGivenBack) {
    const std::string recorded =
        R"({"log": {"version": "1.2", "creator": {"name": "t"}, "entries": [{"_note": ["caf\udce9", {"x/y": "\udce9"}], "_a/b~c": "\udce9", )"
        R"("request": {"method": "GET", "url": "http://h/", "headers": [], "comment": "Z\udcfcrich", )"
        R"("headersNote": "Z\udcfc"}, )"
        R"("response": {"status": 200, "statusText": "Gr\udcfc\udcdf", "headers": [], )"
        R"("cookies": [{"name": "city", "value": "Z\udcfcrich", "path": "/"}], "content": {"text": ""}}}]}})";
    const Trip trip = roundTrip(recorded);
    EXPECT_EQ(trip.encoded, recorded);
    json entry = json::parse(trip.decoded)["log"]["entries"][0];
    EXPECT_EQ(entry["response"]["cookies"][0]["value"], "Z\xEF\xBF\xBDrich");
    // Each is named by its JSON pointer, '/' and '~' in names escaped.
    EXPECT_TRUE(entry["_urlencoding"]["recorded"].contains("/_a~1b~0c")) << trip.decoded;
    EXPECT_TRUE(entry["_urlencoding"]["recorded"].contains("/_note/1/x~1y")) << trip.decoded;
    entry.erase("_urlencoding");
    EXPECT_FALSE(contains(entry.dump(), "\\udc")) << trip.decoded;
    // A tool that writes every character as UTF-8 changes nothing on the way back.
    TempDir dir;
    const std::string rewritten = json::parse(trip.decoded).dump(1);
    const ProcessResult encoded = run({"--encode", "--format", "har"}, dir.write("tool.har", rewritten));
    EXPECT_EQ(parseRecorded(encoded.out), parseRecorded(recorded));
    // One of them edited is written as edited.
    json edited = json::parse(trip.decoded);
    edited["log"]["entries"][0]["response"]["cookies"][0]["value"] = "Basel";
    const ProcessResult back = run({"--encode", "--format", "har"}, dir.write("edited.har", edited.dump()));
    EXPECT_EQ(parseRecorded(back.out)["log"]["entries"][0]["response"]["cookies"][0]["value"], "Basel");
}

// A URL too; and a recording encoded without decoding first keeps them as
// recorded, as it keeps every string it does not convert.
TEST(NotUtf8, InTheUrlIsGivenBackAndNeverRewrittenByAnEncode) {
    const std::string recorded =
        R"({"log": {"version": "1.2", "creator": {"name": "t"}, "entries": [{"request": {"method": "GET", )"
        R"("url": "http://h/Z\udcfcrich?q=a", "headers": []}}]}})";
    const Trip trip = roundTrip(recorded);
    EXPECT_EQ(trip.encoded, recorded);
    EXPECT_EQ(json::parse(trip.decoded)["log"]["entries"][0]["request"]["url"], "http://h/Z\xEF\xBF\xBDrich?q=a");
    TempDir dir;
    const ProcessResult encoded = run({"--encode", "--format", "har"}, dir.write("rec.har", recorded));
    EXPECT_TRUE(contains(encoded.out, R"("url": "http://h/Z\udcfcrich?q=a")")) << encoded.out;
}


// A body in an encoding this host does not know is left unread, yet written
// as text all the same: both bodies come back as recorded.
TEST(NotUtf8, InABodyOfAnUnknownEncodingIsGivenBack) {
    const std::string recorded =
        R"({"log": {"version": "1.2", "creator": {"name": "t"}, "entries": [{"request": {"method": "POST", )"
        R"("url": "http://h/", "headers": [], "postData": {"mimeType": "text/plain", "encoding": "rot13", )"
        R"("text": "\udcff\ue000"}}, "response": {"status": 200, "headers": [], )"
        R"("content": {"size": 0, "encoding": "text/plain", "text": "Z\udcfcrich"}}}]}})";
    const Trip trip = roundTrip(recorded);
    EXPECT_EQ(trip.encoded, recorded);
    const json entry = json::parse(trip.decoded)["log"]["entries"][0];
    EXPECT_EQ(entry["response"]["content"]["text"], "Z\xEF\xBF\xBDrich");
    EXPECT_TRUE(contains(trip.err, "unknown encoding \"rot13\"")) << trip.err;
}
TEST(DeclaredCharset, AnEditIsEncodedInIt) {
    const Edited edited = editAndEncode(latin1Form("application/x-www-form-urlencoded; charset=ISO-8859-1"),
                                        [](json &entry) { entry["request"]["postData"]["params"][0]["value"] = "très noir"; });
    ASSERT_EQ(edited.exitStatus, 0) << edited.err;
    EXPECT_EQ(edited.request["postData"]["text"], "note=tr%E8s+noir&city=Z%FCrich");
}

// A charset with shift states ends each edited value back in its initial state.
TEST(DeclaredCharset, WithShiftStatesEndsEachValueInItsInitialState) {
    const std::string recorded = oneEntry(
        R"("headers": [], "postData": {"mimeType": "application/x-www-form-urlencoded; charset=ISO-2022-JP", )"
        R"("text": "a=1&b=2", "params": [{"name": "a", "value": "1"}, {"name": "b", "value": "2"}]})");
    const Edited edited =
        editAndEncode(recorded, [](json &entry) { entry["request"]["postData"]["params"][0]["value"] = "日本"; });
    ASSERT_EQ(edited.exitStatus, 0) << edited.err;
    // ESC $ B, the two characters, ESC ( B.
    EXPECT_EQ(edited.request["postData"]["text"], "a=%1B%24BF%7CK%5C%1B%28B&b=2");
}

// A recorder that decoded the form in its charset wrote text: the list
// stands for the body all the same, and an edit elsewhere leaves every other
// parameter as sent.
TEST(DeclaredCharset, AListDecodedInItLinksToTheBody) {
    const std::string recorded = oneEntry(
        R"("headers": [], "postData": {"mimeType": "application/x-www-form-urlencoded; charset=ISO-8859-1", )"
        R"("text": "Stra%dfe=J%fcrgen&a=x", "params": [{"name": "Straße", "value": "Jürgen"}, {"name": "a", "value": "x"}]})");
    const Edited edited =
        editAndEncode(recorded, [](json &entry) { entry["request"]["postData"]["params"][1]["value"] = "y"; });
    EXPECT_EQ(edited.request["postData"]["text"], "Stra%dfe=J%fcrgen&a=y");
    EXPECT_EQ(edited.err, "");
}

// A form without text is converted element by element, in its charset too.
TEST(DeclaredCharset, AFormWithoutTextIsEncodedInIt) {
    const std::string recorded = oneEntry(
        R"("headers": [], "postData": {"mimeType": "application/x-www-form-urlencoded; charset=ISO-8859-1", )"
        R"("params": [{"name": "a", "value": "x"}]})");
    const Edited edited =
        editAndEncode(recorded, [](json &entry) { entry["request"]["postData"]["params"][0]["value"] = "très"; });
    EXPECT_EQ(edited.request["postData"]["params"][0]["value"], "tr%E8s");
}

TEST(DeclaredCharset, ACharacterItCannotHoldIsRefusedAndNothingIsWritten) {
    TempDir dir;
    const ProcessResult decoded =
        run({"--format", "har"}, dir.write("rec.har", latin1Form("application/x-www-form-urlencoded; charset=ISO-8859-1")));
    json document = json::parse(decoded.out);
    document["log"]["entries"][0]["request"]["postData"]["params"][0]["value"] = "5 €";
    const std::string out = dir.path() + "/out.har";
    const ProcessResult encoded = run({"--encode", "--format", "har", "-o", out}, dir.write("edited.har", document.dump()));
    EXPECT_EQ(encoded.exitStatus, 2);
    EXPECT_TRUE(contains(encoded.err, "at /log/entries/0/request/postData/params/0/value: the edited value \"5 €\""))
        << encoded.err;
    EXPECT_TRUE(contains(encoded.err, "ISO-8859-1")) << encoded.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST(NotUtf8, AnEditKeepingU_FFFDSaysItIsSentSo) {
    const Edited edited = editAndEncode(latin1Form("application/x-www-form-urlencoded"), [](json &entry) {
        entry["request"]["headers"][0]["value"] = entry["request"]["headers"][0]["value"].get<std::string>() + "!";
    });
    EXPECT_TRUE(contains(edited.err, "at /log/entries/0/request/headers/0/value: an edited value keeps U+FFFD"))
        << edited.err;
}

// A request holds its cookies twice: an edit of the list reaches the
// Cookie header too, the other pairs as recorded.
TEST(CookieEdit, ReachesTheCookieHeader) {
    TempDir dir;
    json document = json::parse(run({"--format", "har"}, fixture("chromium-visit.har")).out);
    json &request = document["log"]["entries"][2]["request"];
    request["cookies"][1]["value"] = "Hans Müller";
    request["cookies"][3]["value"] = "abc";
    const ProcessResult encoded = run({"--encode", "--format", "har"}, dir.write("edited.har", document.dump()));
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    const json back = json::parse(encoded.out)["log"]["entries"][2]["request"];
    EXPECT_EQ(back["cookies"][1]["value"], "Hans+M%C3%BCller");
    for (const json &header : back["headers"])
        if (header["name"] == "Cookie")
            EXPECT_EQ(header["value"], "greeting=Gr%C3%BC%C3%9Fe; display=Hans+M%C3%BCller; city=Z%FCrich; session=abc");
}

// Blanks around a pair stay where they were.
TEST(CookieEdit, KeepsTheBlanksAroundThePair) {
    const std::string recorded = oneEntry(
        R"("cookies": [{"name": "a", "value": "x+y"}, {"name": "b", "value": "1"}], )"
        R"("headers": [{"name": "Cookie", "value": " a=x+y ;b=1"}])");
    const Edited edited = editAndEncode(recorded, [](json &entry) { entry["request"]["cookies"][0]["value"] = "z"; });
    EXPECT_EQ(edited.request["headers"][0]["value"], " a=z ;b=1") << edited.err;
}

TEST(CookieEdit, ThatTheCookieHeaderDoesNotHoldIsNamed) {
    const std::string recorded = oneEntry(
        R"("cookies": [{"name": "a", "value": "x+y"}, {"name": "b", "value": "1"}], )"
        R"("headers": [{"name": "Cookie", "value": "b=1; a=x+y"}])");
    const Edited edited = editAndEncode(
        recorded, [](json &entry) { entry["request"]["cookies"][0]["value"] = "z"; }, {"--strict"});
    EXPECT_EQ(edited.exitStatus, 1);
    EXPECT_TRUE(contains(edited.err, "at /log/entries/0/request/cookies/0: edited, but the Cookie header does not"))
        << edited.err;
    // A header that holds fewer of them is no place for the edit either.
    const Edited fewer = editAndEncode(
        oneEntry(R"("cookies": [{"name": "a", "value": "1"}, {"name": "b", "value": "x+y"}], )"
                 R"("headers": [{"name": "Cookie", "value": "a=1"}])"),
        [](json &entry) { entry["request"]["cookies"][1]["value"] = "z"; }, {"--strict"});
    EXPECT_EQ(fewer.exitStatus, 1) << fewer.err;
    // Without a Cookie header, the list is all there is.
    const Edited alone = editAndEncode(oneEntry(R"("cookies": [{"name": "a", "value": "x+y"}], "headers": [])"),
                                       [](json &entry) { entry["request"]["cookies"][0]["value"] = "z"; }, {"--strict"});
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_EQ(alone.request["cookies"][0]["value"], "z");
}

// --- Edits that cannot reach the request are named, and undone ---

// A list that does not match the query it was recorded with (a browser that
// wrote U+FFFD for Latin-1 bytes, a generator's list).
const std::string kUnlinked =
    R"({"log": {"version": "1.2", "creator": {"name": "t"}, "entries": [{"request": {"method": "GET", )"
    R"("url": "http://h/p?city=Z%FCrich&q=1", "headers": [], "queryString": [{"name": "city", "value": "Z\ufffdrich"}, )"
    R"({"name": "q", "value": "1"}]}}]}})";

TEST(LostEdit, OfAnUnlinkedListIsNamedAndUndone) {
    for (const bool strict : {false, true}) {
        const Edited edited = editAndEncode(
            kUnlinked, [](json &entry) { entry["request"]["queryString"][1]["value"] = "2"; },
            strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{});
        EXPECT_EQ(edited.exitStatus, strict ? 1 : 0) << edited.err;
        EXPECT_TRUE(contains(edited.err, "at /log/entries/0/request/queryString/1/value: edited, but this list was "
                                         "recorded apart from the raw text"))
            << edited.err;
        if (strict) EXPECT_TRUE(contains(edited.err, "dfe-convert: --strict: entry 0")) << edited.err;
        if (strict) continue;
        // The entry says one thing: the URL and list as recorded.
        EXPECT_EQ(edited.request["url"], "http://h/p?city=Z%FCrich&q=1");
        EXPECT_EQ(edited.request["queryString"][1]["value"], "1");
    }
    const Trip trip = roundTrip(kUnlinked);
    EXPECT_EQ(trip.encoded, kUnlinked);
}

// A list element added after decoding stands for no parameter of the raw
// text: it cannot add one, and says so.
TEST(LostEdit, OfAnAddedListElementIsNamed) {
    const std::string recorded = oneEntry(
        R"("headers": [], "queryString": [{"name": "q", "value": "a b"}])");
    const Edited edited = editAndEncode(
        recorded, [](json &entry) { entry["request"]["queryString"].push_back({{"name", "r"}, {"value", "1"}}); },
        {"--strict"});
    EXPECT_EQ(edited.exitStatus, 1);
    EXPECT_TRUE(contains(edited.err, "at /log/entries/0/request/queryString/1: stands for no parameter")) << edited.err;
}

TEST(LostEdit, OfTheMarksOwnListIsNamed) {
    const Edited edited = editAndEncode(
        latin1Form("application/x-www-form-urlencoded"),
        [](json &entry) { entry["_urlencoding"]["queryString"][0]["value"] = "x"; }, {"--strict"});
    EXPECT_EQ(edited.exitStatus, 1);
    EXPECT_TRUE(contains(edited.err, "at /log/entries/0/_urlencoding/queryString: edited, but this list only says"))
        << edited.err;
}

}  // namespace
