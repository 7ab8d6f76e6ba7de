/*
 * Turns a JSON syntax failure into an InputError reading name:line:column: problem.
 * throwSyntaxError parses the suspect range again with a SAX handler that only remembers the
 * failure, shifts the offset found there to the whole text, and lets messageAt and positionOf turn
 * it into a line and column. When that second parse reports nothing, the caller's own offset and
 * wording are used instead.
 */
#include "json_position.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "errors.h"

namespace dfe_convert {
namespace {

// Keeps only the first error and where it stands; builds nothing.
class ErrorFinder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool found = false;
    std::size_t offset = 0;
    std::string what;

    // Every event answers true, which tells the parser to go on until it meets an error.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &error) override {
        found = true;
        // The position is of the byte after the one that failed, from 1.
        offset = position > 0 ? position - 1 : 0;
        what = error.what();
        // The library's message starts with its tag and its own position.
        const std::size_t tagEnd = what.find("] ");
        // The 2 covers the bracket and the space; text without a tag stays whole.
        if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
        const std::size_t positionEnd = what.find(": ");
        if (what.rfind("parse error", 0) == 0 && positionEnd != std::string::npos)
            what.erase(0, positionEnd + 2);
        // Answering false stops the parse, so no later error can replace this one.
        return false;
    }
};

// Some viewers save a HAR as a script: NAME({...}).
std::string jsonpHint(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t nameStart = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                               text[i] == '_' || text[i] == '$' || text[i] == '.'))
        ++i;
    // The bracket must directly follow a name: "cb({" gives a hint, "({" and "cb ({" give the
    // empty string, which adds nothing to the message.
    if (i == nameStart || i >= text.size() || text[i] != '(') return std::string();
    return "; hint: the file looks JSONP-wrapped (" +
           std::string(text.substr(nameStart, std::min<std::size_t>(i - nameStart, 40))) +
           "(...)); remove the wrapper";
}

}  // namespace

std::string positionOf(std::string_view text, std::size_t offset) {
    // An offset past the end is placed just after the last byte.
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return std::to_string(line) + ":" + std::to_string(column);
}

std::string messageAt(const std::string &name, std::string_view text, std::size_t offset,
                      const std::string &problem) {
    return name + ":" + positionOf(text, offset) + ": " + problem;
}

void throwSyntaxError(std::string_view text, std::size_t begin, std::size_t end,
                      const std::string &name, std::size_t fallbackOffset,
                      const std::string &fallbackWhat) {
    ErrorFinder finder;
    const std::string_view part = text.substr(begin, end - begin);
    // The result is not needed, as finder.found carries the same answer.
    nlohmann::json::sax_parse(part.begin(), part.end(), &finder);
    std::size_t offset = fallbackOffset;
    std::string what = fallbackWhat;
    if (finder.found) {
        // The finder counts from the start of the part, so begin is added to get an offset into
        // the whole text.
        offset = begin + finder.offset;
        what = finder.what;
    }
    throw InputError(messageAt(name, text, offset, "not valid JSON: " + what) + jsonpHint(text));
}

}  // namespace dfe_convert
