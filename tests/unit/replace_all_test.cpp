/*
 * Checks replaceAll on a table of small cases that fix its search order, and once on a large input
 * that would expose quadratic work.
 */
#include <gtest/gtest.h>

#include "urlencoding/replace_all.h"

namespace {

struct Case {
    const char *source, *needle, *replacement, *expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing case by its
// strings.
void PrintTo(const Case &c, std::ostream *os) {
    *os << '"' << c.source << "\" \"" << c.needle << "\" -> \"" << c.replacement << '"';
}

class ReplaceAll : public ::testing::TestWithParam<Case> {};

TEST_P(ReplaceAll, FollowsTheSearchOrder) {
    const Case &c = GetParam();
    EXPECT_EQ(dfe::replaceAll(c.source, c.needle, c.replacement), c.expected);
}

// "abb" with "ab" to "a" becomes "ab" and then "a". In "xaab" the inserted b forms a new "ab" with
// the a before it, which stays, because the search does not step back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    ::testing::Values(Case{"a+b+", "+", "%20", "a%20b%20"}, Case{"abc", "+", "%20", "abc"},
                      Case{"", "+", "%20", ""}, Case{"%2D%2D-", "%2D", "-", "---"},
                      Case{"%252D", "%2D", "-", "%252D"}, Case{"abc", "", "x", "abc"},
                      // The search resumes at the inserted text, so matches
                      // may begin inside it.
                      Case{"abb", "ab", "a", "a"}, Case{"aab", "ab", "a", "aa"},
                      Case{"xaab", "ab", "b", "xab"}));

// Shifting the tail at each of the 4194304 matches would take quadratic time.
TEST(ReplaceAllScale, FourMegabytesOfNeedlesTakeOnePass) {
    std::string source(4u << 20, '+');
    std::string result = dfe::replaceAll(source, "+", "%20");
    EXPECT_EQ(result.size(), source.size() * 3);
    EXPECT_EQ(result.substr(0, 6), "%20%20");
}

}  // namespace
