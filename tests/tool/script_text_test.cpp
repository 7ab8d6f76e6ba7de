// JSON made safe for a <script> element: the characters that could end the
// element or a line of script become escapes, the value stays the same.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "writing/script_text.h"

namespace {

struct Case {
    const char *json;
    const char *safe;
};

const Case kCases[] = {
    {R"("")", R"("")"},
    {R"({"a":"</script>"})", R"({"a":"\u003c/script\u003e"})"},
    {R"(["<!--","-->"])", R"(["\u003c!--","--\u003e"])"},
    {R"("a&amp;b")", R"("a\u0026amp;b")"},
    {R"("<<>>")", R"("\u003c\u003c\u003e\u003e")"},
    {"\"line\xE2\x80\xA8next\xE2\x80\xA9\"", R"("line\u2028next\u2029")"},
    // Other characters that start with the same byte stay as they are.
    {"\"\xE2\x82\xAC \xE2\x80\xA7 \xE2\x80\"", "\"\xE2\x82\xAC \xE2\x80\xA7 \xE2\x80\""},
    {"\"\xE2\"", "\"\xE2\""},
    {R"({"plain":1})", R"({"plain":1})"},
};

TEST(ScriptText, EscapesWhatCouldEndTheElementOrALine) {
    for (const Case &c : kCases) {
        std::string json = c.json;
        dfe_convert::makeScriptSafe(json);
        EXPECT_EQ(json, c.safe) << c.json;
    }
}

TEST(ScriptText, TheValueStaysTheSame) {
    for (const Case &c : kCases) {
        std::string json = c.json;
        dfe_convert::makeScriptSafe(json);
        // The cases with a lone lead byte are no UTF-8, so no JSON either.
        if (!nlohmann::json::accept(c.json)) continue;
        EXPECT_EQ(nlohmann::json::parse(json), nlohmann::json::parse(c.json)) << c.json;
    }
}

TEST(ScriptText, LeavesTheTextBeforeItsStartAlone) {
    std::string text = "<b>[\"<\"]";
    dfe_convert::makeScriptSafe(text, 3);
    EXPECT_EQ(text, "<b>[\"\\u003c\"]");
}

}  // namespace
