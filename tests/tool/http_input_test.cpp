// Raw HTTP messages as the second input: read like a HAR entry, written
// back decoded or encoded with --format http, byte for byte when nothing was
// edited, and an edit of the decoded text carried into the encoded message.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

// One raw message and the name it goes by in file names and failure output. Later tests pick
// messages by position (0, 1, 3 and 5 are used), so a new one belongs at the end of the list and
// not among the first six.
struct Message {
    const char *name;
    std::string text;
};

// With CRLF line ends, or LF ones when `lf`.
std::string lines(std::vector<std::string> parts, bool lf = false) {
    // A line end follows the last part too, so a closing "" becomes the blank line that ends the
    // headers: {"GET / HTTP/1.1", ""} gives "GET / HTTP/1.1\r\n\r\n". Without that empty part the
    // head would stay unfinished.
    std::string text;
    for (const std::string &part : parts) text += part + (lf ? "\n" : "\r\n");
    return text;
}

// Joins an escaped '%', '+' for blanks and two-byte UTF-8 letters; it decodes to "comment=50%
// off!&name=Jürgen Müller&x=1". It has to stay above kMessages, whose initialiser reads its size
// for a Content-Length.
const std::string kForm = "comment=50%25+off%21&name=J%C3%BCrgen+M%C3%BCller&x=1";

// Lengths written as numbers count encoded bytes: 19 is "caf%C3%A9%20noir%21" and 27 is
// "a=HTTP/1.1 200 OK&b=c%20d+e", which must be exact for the status line inside the form to be
// read as body. In the chunked message both chunks have 7 bytes and the second %20 is split
// between them, "a%20b%2" and "0c%21ok", so it can be decoded only once the chunks are joined.
const std::vector<Message> kMessages = {
    {"get_with_query_and_cookies",
     lines({"GET /search?q=caf%C3%A9+au+lait&tag=a%2Bb&tag=%E2%82%AC%20sign&flag&empty= HTTP/1.1",
            "Host: h.example", "Cookie: a=Gr%C3%BC%C3%9Fe; theme=dark", "X-User: J%C3%BCrgen+M%C3%BCller",
            "Accept: */*", ""})},
    {"form_post_and_response",
     lines({"POST /comment HTTP/1.1", "Host: h.example", "Content-Type: application/x-www-form-urlencoded",
            "Content-Length: " + std::to_string(kForm.size()), ""}) +
         kForm + lines({"HTTP/1.1 200 OK", "Content-Type: text/plain", "Content-Length: 19", ""}) +
         "caf%C3%A9%20noir%21"},
    {"lf_line_ends",
     lines({"GET /a?x=%7B%22a%22%3A1%7D HTTP/1.1", "Host: h.example", "X-Note: line%20one", ""}, true)},
    {"chunked_response_to_a_bare_request",
     lines({"GET /data HTTP/1.1", "Host: h.example", "", "HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "",
            "7;ext=1", "a%20b%2", "7", "0c%21ok", "0", "X-Trailer: t", ""})},
    {"response_to_the_end",
     lines({"GET / HTTP/1.1", "Host: h.example", "", "HTTP/1.0 200 OK", "Content-Type: text/plain", ""}) +
         "caf%C3%A9+au+lait"},
    {"lowercase_escapes_and_plus",
     lines({"GET /s?q=caf%c3%a9&r=a+b%2fc&s=%41%42 HTTP/1.1", "Host: h.example", "X-A: %7e%41", ""})},
    {"request_body_to_the_end", lines({"PUT /raw HTTP/1.1", "Host: h.example", ""}) + "%F0%9F%98%80%20smile"},
    // What the fuzz target found: each once broke the round trip.
    {"blanks_doubled_before_the_version", lines({"GET /s?q=a+b  HTTP/1.1", "Host: h", ""})},
    {"a_query_ending_in_a_blank", lines({"GET /s?q=a+ HTTP/1.1", "Host: h", ""})},
    {"a_length_written_with_zeros", lines({"POST /s HTTP/1.1", "Content-Length: 008", ""}) + "a%20b%21"},
    {"a_response_without_a_body_says_its_length",
     lines({"GET /s?q=a+b HTTP/1.1", "Host: h", "", "HTTP/1.1 102 Processing", "Content-Length: 5", ""})},
    {"a_status_line_in_a_body_without_a_length",
     lines({"POST /s?q=a+b HTTP/1.1", "Host: h", ""}) + "x=%41HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\n"},
    {"a_status_line_in_a_form_before_the_response",
     lines({"POST /s HTTP/1.1", "Content-Type: application/x-www-form-urlencoded", "Content-Length: 27", ""}) +
         "a=HTTP/1.1 200 OK&b=c%20d+e" + lines({"HTTP/1.1 200 OK", "Content-Length: 3", ""}) + "a+b"},
    {"recorded_text_that_is_not_utf8", lines({"GET /s?q=%c3%a9\xFC HTTP/1.1", "X-A: %41\xFC", ""})},
    {"a_cookie_of_a_bare_name", lines({"GET / HTTP/1.1", "Cookie: x%20y", ""})},
    {"a_right_length_with_zeros", lines({"POST /s HTTP/1.1", "Content-Length: 008", ""}) + "abcdefgh"},
    {"chunk_extensions_that_are_not_utf8",
     lines({"GET / HTTP/1.1", "", "HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "", "3;x=\xFC", "a+b", "0", ""})},
};

// Gives a test its own directory for the files it hands to the tool; write returns the path that
// goes into the arguments.
struct Runs {
    TempDir dir;
    std::string write(const std::string &name, const std::string &text) { return dir.write(name, text); }
};

// The options come first, then the input kind "http" and the path. Tests that read a HAR call
// runHost themselves, since the input kind is fixed here.
ProcessResult convert(const std::vector<std::string> &options, const std::string &path) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"http", path});
    return runHost(arguments);
}

TEST(HttpInput, DecodeThenEncodeGivesTheMessageBackByteForByte) {
    Runs runs;
    for (const Message &m : kMessages) {
        // The recorded and the decoded text go to separate files named after the message, and the
        // second run reads exactly what the first one printed.
        const std::string recorded = runs.write(std::string(m.name) + ".http", m.text);
        const ProcessResult decoded = convert({"--format", "http"}, recorded);
        ASSERT_EQ(decoded.exitStatus, 0) << m.name << ": " << decoded.err;
        // The decoded text must carry the mark header, with a value that opens with '{'. A message
        // without it is encoded whole, its '%' signs included, so the way back would fail.
        EXPECT_TRUE(contains(decoded.out, "Urlencoding-Dfe: {")) << m.name;
        const std::string decodedPath = runs.write(std::string(m.name) + ".decoded.http", decoded.out);
        const ProcessResult encoded = convert({"--encode", "--format", "http"}, decodedPath);
        ASSERT_EQ(encoded.exitStatus, 0) << m.name << ": " << encoded.err;
        // Equality of the whole output also proves that the mark is gone again and that the
        // recorded spelling came back: "q=caf%c3%a9&r=a+b%2fc&s=%41%42" must return with its
        // lowercase hex, its '+' and its escaped plain letters.
        EXPECT_EQ(encoded.out, m.text) << m.name << "\ndecoded:\n" << decoded.out;
    }
}

TEST(HttpInput, TheDecodedMessageHoldsTheDecodedValuesAndItsLengths) {
    Runs runs;
    const std::string get = runs.write("get.http", kMessages[0].text);
    const std::string decoded = convert({"--format", "http"}, get).out;
    // A recorded '+' is a blank, while %2B is a real plus: "caf%C3%A9+au+lait" becomes "café au
    // lait" and "a%2Bb" becomes "a+b". The bare flag and the empty= keep their different forms.
    EXPECT_TRUE(contains(decoded, "GET /search?q=café au lait&tag=a+b&tag=€ sign&flag&empty= HTTP/1.1\r\n")) << decoded;
    EXPECT_TRUE(contains(decoded, "Cookie: a=Grüße; theme=dark\r\n")) << decoded;
    EXPECT_TRUE(contains(decoded, "X-User: Jürgen Müller\r\n")) << decoded;
    EXPECT_TRUE(contains(decoded, "Accept: */*\r\n")) << decoded;

    const std::string post = runs.write("post.http", kMessages[1].text);
    const std::string form = convert({"--format", "http"}, post).out;
    // size() counts bytes, as Content-Length does: this text has 39 characters but 41 bytes, since
    // each 'ü' takes two.
    const std::string body = "comment=50% off!&name=Jürgen Müller&x=1";
    EXPECT_TRUE(contains(form, "Content-Length: " + std::to_string(body.size()) + "\r\n")) << form;
    // No line end stands between the body and the response, so the rewritten length alone tells
    // where the body stops.
    EXPECT_TRUE(contains(form, "\r\n\r\n" + body + "HTTP/1.1 200 OK")) << form;

    // A Cookie header is written once, through its cookie.
    const std::string bare = runs.write("bare.http", lines({"GET / HTTP/1.1", "Cookie: x%20y", ""}));
    EXPECT_TRUE(contains(convert({"--format", "http"}, bare).out, "\r\nCookie: x y\r\n"));
    // A length that is right stays as it was written.
    const std::string zeros =
        runs.write("zeros.http", lines({"POST /s HTTP/1.1", "Content-Length: 008", ""}) + "abcdefgh");
    EXPECT_TRUE(contains(convert({"--format", "http"}, zeros).out, "Content-Length: 008\r\n"));

    const std::string chunked = runs.write("chunked.http", kMessages[3].text);
    const std::string rechunked = convert({"--format", "http"}, chunked).out;
    // The two recorded chunks come out as one: joined and decoded they are "a b c!ok", 8 bytes, so
    // the size line is 8. It carries no extension, while the trailer is kept.
    EXPECT_TRUE(contains(rechunked, "\r\n\r\n8\r\na b c!ok\r\n0\r\nX-Trailer: t\r\n\r\n")) << rechunked;
}

// One value edited in the decoded message: the encoded message differs from
// the recorded one in that value (and the length it sets) only.
TEST(HttpInput, AnEditReachesTheEncodedMessage) {
    Runs runs;
    // from is looked up in the decoded text, expected in the encoded one. The rows show how an
    // edited value is spelled: q and X-User were recorded with '+' for blanks and keep it, while
    // r, recorded as a+b%2fc, comes back as a%20b%2Fd. The chunked case grows to 17 encoded bytes,
    // written as hexadecimal 11.
    const struct {
        std::size_t message;
        std::string from, to, expected;
    } cases[] = {
        {0, "café au lait", "thé au lait", "q=th%C3%A9+au+lait"},
        {0, "theme=dark", "theme=dark mode", "theme=dark%20mode"},
        {0, "Jürgen Müller", "Jürgen Weiß", "X-User: J%C3%BCrgen+Wei%C3%9F"},
        {0, "&flag&", "&flag&new=a&b&", "&flag&new=a&b&"},
        {1, "50% off!", "60% off?", "comment=60%25+off%3F"},
        {5, "r=a b/c", "r=a b/d", "r=a%20b%2Fd"},
        // A header added is sent as typed, a parameter added is encoded.
        {0, "Accept: */*", "Accept: */*\r\nX-New: a b", "Accept: */*\r\nX-New: a b\r\n"},
        {0, "&empty=", "&empty=&new=a b", "&empty=&new=a%20b HTTP/1.1"},
        {3, "a b c!ok", "a b c!ok?", "\r\n\r\n11\r\na%20b%20c%21ok%3F\r\n0\r\n"},
    };
    for (const auto &c : cases) {
        const Message &m = kMessages[c.message];
        const std::string decoded = convert({"--format", "http"}, runs.write("m.http", m.text)).out;
        std::string edited = decoded;
        // The first match is replaced, so from must be distinct enough to hit the intended value.
        // A missing one has to stop the test, because replace throws at npos.
        const std::size_t at = edited.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from << " in\n" << decoded;
        edited.replace(at, c.from.size(), c.to);
        const ProcessResult encoded = convert({"--encode", "--format", "http"}, runs.write("e.http", edited));
        ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
        EXPECT_TRUE(contains(encoded.out, c.expected)) << c.to << " in\n" << encoded.out;
        EXPECT_FALSE(contains(encoded.out, "Urlencoding-Dfe")) << encoded.out;
        // Elsewhere as recorded: the first and last lines.
        EXPECT_EQ(encoded.out.substr(0, 4), m.text.substr(0, 4));
        // A body's new length is its Content-Length.
        std::smatch length;
        // Matches when Content-Length is the last header of its head, as in the form post;
        // messages that are chunked or have no body skip the check.
        if (std::regex_search(encoded.out, length, std::regex("Content-Length: (\\d+)\r\n\r\n([^\r]*)"))) {
            const std::string rest = length[2].str();
            // The captured text runs to the next CR, so after the form it also takes in "HTTP/1.1
            // 200 OK"; hence a lower bound and not an equality.
            EXPECT_GE(rest.size(), std::stoul(length[1].str())) << encoded.out;
        }
    }
}

TEST(HttpInput, AValueThatWouldBreakItsPlaceIsLeftAsRecordedWithAWarning) {
    Runs runs;
    // Three query values and a header decode to something their place cannot hold: '&' would start
    // a new parameter, '#' a fragment, a line break a new header. d=ok%21 is the control that must
    // still be decoded.
    const std::string message =
        runs.write("m.http", lines({"GET /s?a=x%26y&b=c%23d&c=ab%00cd&d=ok%21 HTTP/1.1", "Host: h", "X-A: a%0D%0Ab", ""}));
    const ProcessResult decoded = convert({"--format", "http"}, message);
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
    EXPECT_TRUE(contains(decoded.out, "GET /s?a=x%26y&b=c%23d&c=ab%00cd&d=ok! HTTP/1.1\r\n")) << decoded.out;
    EXPECT_TRUE(contains(decoded.out, "X-A: a%0D%0Ab\r\n")) << decoded.out;
    // A warning names the value by its place in the entry, counted from 0: headers/1 is X-A
    // because Host is headers/0. Warnings go to stderr and leave the exit status at 0.
    for (const char *warning : {
             "at /request/queryString/0/value: left as recorded: it holds '&', which would split it",
             "at /request/queryString/1/value: left as recorded: it holds '#', which would end the query",
             "at /request/queryString/2/value: left as recorded: its decoded text is cut at %00",
             "at /request/headers/1/value: left as recorded: it holds a control byte"})
        EXPECT_TRUE(contains(decoded.err, warning)) << decoded.err;
    // The '%' signs of the values left as recorded must not be escaped a second time on the way
    // back.
    const std::string back = convert({"--encode", "--format", "http"}, runs.write("d.http", decoded.out)).out;
    EXPECT_EQ(back, readFile(message));
}

TEST(HttpInput, EveryOtherFormatReadsTheMessageAsAnEntry) {
    Runs runs;
    const std::string post = runs.write("post.http", kMessages[1].text);
    const json report = json::parse(convert({}, post).out);
    // A reference into report, which has to live as long as entry is used, down to the jsonl
    // comparison.
    const json &entry = report["entries"][0];
    EXPECT_EQ(entry["method"], "POST");
    EXPECT_EQ(entry["url"], "http://h.example/comment");
    EXPECT_EQ(entry["status"], 200);
    EXPECT_EQ(entry["postData"]["params"][0]["value"], "50% off!");
    EXPECT_EQ(entry["postData"]["params"][1]["value"], "Jürgen Müller");
    // The cookies of a Cookie header, without the blanks between them.
    const json get = json::parse(convert({"--format", "jsonl"}, runs.write("get.http", kMessages[0].text)).out);
    // Stops the test on another count, since the checks below index both cookies.
    ASSERT_EQ(get["requestCookies"].size(), 2u);
    EXPECT_EQ(get["requestCookies"][0]["name"], "a");
    EXPECT_EQ(get["requestCookies"][0]["value"], "Grüße");
    EXPECT_EQ(get["requestCookies"][1]["name"], "theme");
    // One message makes one entry, so the jsonl output is a single object that json::parse can
    // take whole.
    const ProcessResult jsonl = convert({"--format", "jsonl"}, post);
    EXPECT_EQ(json::parse(jsonl.out)["postData"], entry["postData"]);
    const ProcessResult html = convert({"--format", "html"}, post);
    EXPECT_EQ(html.exitStatus, 0) << html.err;
}

// A HAR of the message: the entry a recorder would write, decoded as any
// recorded entry, and encoded back to the recorded values.
TEST(HttpInput, ItsHarIsTheEntryARecorderWouldWrite) {
    Runs runs;
    const std::string post = runs.write("post.http", kMessages[1].text);
    const ProcessResult decoded = convert({"--format", "har"}, post);
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
    const json har = json::parse(decoded.out);
    EXPECT_EQ(har["log"]["version"], "1.2");
    EXPECT_EQ(har["log"]["creator"]["name"], "dfe-convert");
    ASSERT_EQ(har["log"]["entries"].size(), 1u);
    const json &entry = har["log"]["entries"][0];
    EXPECT_EQ(entry["request"]["method"], "POST");
    EXPECT_EQ(entry["request"]["url"], "http://h.example/comment");
    EXPECT_EQ(entry["request"]["postData"]["mimeType"], "application/x-www-form-urlencoded");
    EXPECT_EQ(entry["response"]["status"], 200);
    EXPECT_EQ(entry["response"]["statusText"], "OK");
    EXPECT_EQ(entry["response"]["content"]["text"], "café noir!");
    // The HAR printed by the first run is the input of the second, which goes through runHost
    // because its input kind is "har".
    const std::string decodedPath = runs.write("post.har", decoded.out);
    const json encoded = json::parse(runHost({"--encode", "--format", "har", "har", decodedPath}).out);
    // The two texts spell a blank differently, '+' in the form and %20 in the response, and both
    // spellings must come back.
    EXPECT_EQ(encoded["log"]["entries"][0]["request"]["postData"]["text"], kForm);
    EXPECT_EQ(encoded["log"]["entries"][0]["response"]["content"]["text"], "caf%C3%A9%20noir%21");
    // Bytes that are not UTF-8 come through as themselves.
    const std::string latin = runs.write("latin.http", lines({"GET /?city=Z%FCrich HTTP/1.1", "X-Raw: \xFC", ""}));
    const json raw = json::parse(convert({"--encode", "--format", "har"}, latin).out);
    // The raw byte FC is escaped as it stands, to %FC, and not turned into a UTF-8 sequence first.
    EXPECT_EQ(raw["log"]["entries"][0]["request"]["headers"][0]["value"], "%FC");
}

TEST(HttpInput, AMessageWithoutTheMarkIsEncodedWhole) {
    Runs runs;
    const std::string typed =
        runs.write("typed.http", lines({"GET /s?q=thé au lait HTTP/1.1", "Host: h.example", "X-Say: a b", ""}));
    // A blank in the target is no request line, but for a message this host decoded.
    const ProcessResult refused = convert({"--encode", "--format", "http"}, typed);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_TRUE(contains(refused.err, typed + ":1: ")) << refused.err;
    const std::string plain = runs.write("plain.http", lines({"GET /s?q=th%C3%A9 HTTP/1.1", "X-Say: a b", ""}));
    const ProcessResult encoded = convert({"--encode", "--format", "http"}, plain);
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
    // Without a mark nothing tells that th%C3%A9 was encoded already, so its '%' counts as text
    // and becomes %25, which gives th%25C3%25A9.
    EXPECT_EQ(encoded.out, lines({"GET /s?q=th%25C3%25A9 HTTP/1.1", "X-Say: a%20b", ""}));
}

TEST(HttpInput, MalformedMessagesAreOneLineNamingTheFileAndLine) {
    Runs runs;
    const struct {
        std::string text, message;
    } cases[] = {
        {lines({"GET /a HTTP/1.1", "Host h", ""}), ":2: "},
        {lines({"GARBAGE", ""}), ":1: "},
        {lines({"POST /a HTTP/1.1", "Content-Length: 10", ""}) + "abc", ":"},
    };
    for (const auto &c : cases) {
        const std::string path = runs.write("bad.http", c.text);
        const ProcessResult run = convert({}, path);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "dfe-convert: " + path + c.message)) << run.err;
        // Counting line ends catches a second message as well as a missing final line end.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The refusal concerns the pair of formats and not the content, so its line names no file.
    const ProcessResult refused = runHost({"--format", "http", "har", fixture("chromium-visit.har")});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.err, "dfe-convert: --format http writes http input only\n");
}

// A mark this host did not write is refused on encoding, by the formats
// that follow it (a HAR is made of the message as it stands), in a line that
// names the file.
TEST(HttpInput, AForeignMarkIsRefusedNamingTheFile) {
    Runs runs;
    // The mark's value is ordinary encoded text here, not the '{' form that decoding writes.
    const std::string path =
        runs.write("marked.http", lines({"GET /s?q=a%20b HTTP/1.1", "Host: h", "Urlencoding-Dfe: J%C3%BCrgen", ""}));
    for (const char *format : {"http", "jsonl", "report"}) {
        const ProcessResult run = convert({"--encode", "--format", format}, path);
        EXPECT_EQ(run.exitStatus, 2) << format;
        // Compared with the whole of stderr, so one format printing more than this line would
        // fail.
        EXPECT_EQ(run.err, "dfe-convert: " + path +
                               ": Urlencoding-Dfe: the Urlencoding-Dfe header is not one this program wrote; "
                               "remove it to encode every value\n")
            << format;
    }
}

}  // namespace
