/*
 * Checks which texts count as URL encoded and what a scan tells about them: where the first %00
 * stands, how many bytes decoding yields up to it, and whether a plus occurs. Several routes give
 * this answer: scan, scanField, the token walk and, where available, the vector scan. Fixed
 * examples pin down the rules, and then the routes are compared on random texts with
 * referenceScan, a plain walk over the checker's own token set. All tests use the one shared
 * checker instance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "urlencoding/url_encoding_format_checker.h"
#include "urlencoding/url_encoding_format_checker_test_access.h"
#include "urlencoding/vector_token_scan.h"

namespace {

const dfe::UrlEncodingFormatChecker &checker() {
    return dfe::UrlEncodingFormatChecker::getInstance();
}

// Spells out the ASCII ranges, because isalnum depends on the locale and could count bytes above
// 127 as letters.
bool isLetterOrDigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A letter or digit is a token only as itself, and its escape is not: 'A' is one and "%41" is not.
// Every other byte has an escape, and the five marks are tokens both bare and escaped.
TEST(FormatChecker, TokenSetHoldsLettersDigitsMarksAndEscapesOfTheRest) {
    const dfe::TokenSet &tokens = dfe::UrlEncodingFormatCheckerTestAccess::validTokens(checker());
    // Room for '%', two digits and the closing NUL.
    char hex[4];
    for (int c = 0; c < 256; ++c) {
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        EXPECT_EQ(tokens.count(hex), isLetterOrDigit(c) ? 0u : 1u) << hex;
        if (isLetterOrDigit(c)) {
            EXPECT_EQ(tokens.count(std::string(1, static_cast<char>(c))), 1u);
        }
    }
    for (const char *mark : {"+", "-", "_", "~", "."}) EXPECT_EQ(tokens.count(mark), 1u);
    // Case is folded: 26 letters, 10 digits, 5 marks, 194 escapes.
    EXPECT_EQ(tokens.size(), 26u + 10u + 5u + 194u);
    EXPECT_EQ(tokens.count("%2d"), 1u);
}

// "%41" and "%6a" are well formed but stand for a letter, so they are refused. "%4" is cut short,
// and in "%%41" the first '%' has no two digits behind it.
TEST(FormatChecker, AcceptsExactlyTokenSequences) {
    for (const char *text : {"", "abc", "A-Z_0.9~", "a+b", "%2d%2D", "%C3%A9", "%00", "%25"})
        EXPECT_TRUE(checker().isUrlEncoded(text)) << text;
    for (std::string text : {"a b", "a/b", "=", "&", "%", "%4", "abc%4", "%41", "%6a", "%zz",
                             "%%41", "\x80", "\xFF"})
        EXPECT_FALSE(checker().isUrlEncoded(text)) << text;
    // The explicit lengths bring the NULs into the string. Read as a C string the first text would
    // be "a" and pass.
    EXPECT_FALSE(checker().isUrlEncoded(std::string("a\0", 2)));
    EXPECT_FALSE(checker().isUrlEncoded(std::string("%\0\0", 3)));
}

TEST(FormatChecker, LongRunsAreCheckedToTheLastByte) {
    std::string text(1000, 'a');
    EXPECT_TRUE(checker().isUrlEncoded(text));
    // Tries the first byte, both sides of an eight-byte edge and the last two bytes, so that a
    // loop that stops early or skips a remainder is noticed.
    for (size_t at : {0u, 7u, 8u, 998u, 999u}) {
        std::string bad = text;
        bad[at] = ' ';
        EXPECT_FALSE(checker().isUrlEncoded(bad)) << at;
    }
}

// In "ab%2Fc%00%2Fd" the tokens before the NUL are a, b, %2F and c, which decode to 4 bytes, and
// %00 begins at 6. What follows it is checked but not counted. Without a %00, as in "ab%2F+",
// firstNulToken is the text's length.
TEST(FormatChecker, ScanTellsWhereDecodingEnds) {
    dfe::UrlEncodedScan scan{};
    ASSERT_TRUE(checker().scan("ab%2Fc%00%2Fd", &scan));
    EXPECT_EQ(scan.firstNulToken, 6u);
    EXPECT_EQ(scan.decodedLength, 4u);
    ASSERT_TRUE(checker().scan("ab%2F+", &scan));
    EXPECT_EQ(scan.firstNulToken, 6u);
    EXPECT_EQ(scan.decodedLength, 4u);
}

}  // namespace

namespace {

// The token walk done the slow way, one set lookup per token.
bool referenceScan(const std::string &text, dfe::UrlEncodedScan *out) {
    const dfe::TokenSet &tokens = dfe::UrlEncodingFormatCheckerTestAccess::validTokens(checker());
    size_t i = 0, decoded = 0, firstNul = text.size(), decodedBeforeNul = 0;
    bool plus = false;
    while (i < text.size()) {
        size_t width = text[i] == '%' ? 3 : 1;
        // The rest is measured first, as substr would quietly hand back a shorter piece. i is
        // below the size here, so the subtraction cannot wrap.
        if (text.size() - i < width || tokens.count(text.substr(i, width)) == 0) return false;
        // The text's size means "no NUL yet", a value no token position can have. A second %00
        // therefore leaves both figures as they are.
        if (width == 3 && text.compare(i, 3, "%00") == 0 && firstNul == text.size()) {
            firstNul = i;
            decodedBeforeNul = decoded;
        }
        // The walk goes on behind a %00, so a plus there counts too: "%00+" gives hasPlus with a
        // decoded length of 0.
        plus |= text[i] == '+';
        ++decoded;
        i += width;
    }
    // Reached only by a valid text. After a refusal out keeps what it held.
    out->firstNulToken = firstNul;
    out->decodedLength = firstNul == text.size() ? decoded : decodedBeforeNul;
    out->hasPlus = plus;
    return true;
}

TEST(FormatChecker, ScanAgreesWithTheTokenWalkAcrossBlockEdges) {
    // Mostly valid tokens, so that long texts survive to the block edges
    // where a '%HH' may straddle two blocks; now and then a bad byte.
    const std::vector<std::string> pieces = {"a", "Z", "7", "+", "-", ".", "_", "~", "%2F",
                                             "%2f", "%00", "%C3", "%41", "%4", "%", " ", "/",
                                             std::string(1, '\0'), "\xE9", "%G0"};
    // The fixed seed yields the same texts in every run, so a failing one can be had again.
    std::mt19937 random(42);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // A length is a lower limit: the last piece may carry the text up to two bytes past it.
        size_t length = random() % (round % 2 == 0 ? 200 : 24);  // half of them short
        bool allValid = random() % 2 == 0;
        while (text.size() < length) text += pieces[random() % (allValid ? 13 : pieces.size())];
        dfe::UrlEncodedScan expected{};
        bool valid = referenceScan(text, &expected);
        // scanField walks short texts byte by byte, and the token walk runs
        // where the vector scan cannot: the same answers.
        for (int way = 0; way < 3; ++way) {
            dfe::UrlEncodedScan got{};
            const bool answer =
                way == 0   ? checker().scan(text, &got)
                : way == 1 ? checker().scanField(text, &got)
                           : dfe::UrlEncodingFormatCheckerTestAccess::walkTokens(checker(), text, &got);
            ASSERT_EQ(answer, valid) << text;
            // A refused text has no figures to compare.
            if (!valid) continue;
            ASSERT_EQ(got.firstNulToken, expected.firstNulToken) << text;
            ASSERT_EQ(got.decodedLength, expected.decodedLength) << text;
            ASSERT_EQ(got.hasPlus, expected.hasPlus) << text;
        }
    }
}

// Texts long enough for the vector scan (34 bytes and more), whose end holds
// an escape cut short, a bad escape or a good one: every way of scanning
// answers as the token walk.
TEST(FormatChecker, AnEscapeAtTheEndOfALongTextIsCheckedByEveryScan) {
    const std::pair<const char *, bool> endings[] = {
        {"%", false}, {"%4", false}, {"%2", false}, {"%41", false}, {"%4G", false},
        {"a%", false}, {"%21", true}, {"%2F+", true}, {"+", true}, {"a", true}};
    // Each text is exactly length bytes long, for instance 31 letters and "%41" for 34. Growing it
    // by one byte at a time moves the ending across every offset of a block.
    for (size_t length = 34; length <= 100; ++length) {
        for (const auto &[ending, valid] : endings) {
            const std::string text = std::string(length - std::strlen(ending), 'a') + ending;
            dfe::UrlEncodedScan scan{};
            EXPECT_EQ(checker().scan(text, &scan), valid) << text;
            EXPECT_EQ(checker().scanField(text, &scan), valid) << text;
            EXPECT_EQ(dfe::UrlEncodingFormatCheckerTestAccess::walkTokens(checker(), text, &scan),
                      valid)
                << text;
            // The vector scan may be called only where it is available. It gets a fresh progress
            // for each text, since it works through that pointer.
            if (dfe::vectorScanAvailable()) {
                dfe::ScanProgress progress{0, text.size(), 0, false};
                EXPECT_EQ(dfe::scanVector(reinterpret_cast<const unsigned char *>(text.data()),
                                          text.size(), &progress),
                          valid)
                    << text;
            }
        }
    }
}

}  // namespace
