#include "reading/json_position.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "basics/errors.h"
#include "reading/lone_surrogates.h"

namespace dfe_convert {
namespace {

// The parser shows a control byte it read as "<U+001F>"; messages show every
// byte that is not printable as "\x1F". (The byte itself cannot stand in the
// message: a NUL would end it.)
std::string withControlBytesEscaped(std::string what) {
    const std::string marker = "<U+00";
    for (std::size_t at = what.find(marker); at != std::string::npos; at = what.find(marker, at + 1)) {
        if (what.size() - at < 8 || what[at + 7] != '>' || !std::isxdigit(static_cast<unsigned char>(what[at + 5])) ||
            !std::isxdigit(static_cast<unsigned char>(what[at + 6])))
            continue;
        what.replace(at, 8, "\\x" + what.substr(at + 5, 2));
    }
    return what;
}

// A parse of a copy with lone surrogate escapes replaced quotes the copy's
// escapes; the message shows the recorded ones. What was last read ends at
// the error, so its escapes are the last ones replaced before it.
std::string withRecordedEscapes(std::string what, std::string_view recorded, std::string_view parsed,
                                std::size_t errorAt) {
    std::vector<std::size_t> replaced;
    const std::size_t read = std::min(errorAt + 1, parsed.size());
    for (std::size_t at = 0; at + 6 <= read; ++at)
        if (parsed[at] == '\\' && parsed.compare(at, 6, recorded.substr(at, 6)) != 0) replaced.push_back(at);
    std::size_t before = what.size();
    for (auto at = replaced.rbegin(); at != replaced.rend() && before > 0; ++at) {
        const std::size_t shown = what.rfind(parsed.substr(*at, 6), before - 1);
        if (shown == std::string::npos) break;
        what.replace(shown, 6, recorded.substr(*at, 6));
        before = shown;
    }
    return what;
}

// Keeps only the first error and where it stands; builds nothing.
class ErrorFinder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool found = false;
    std::size_t offset = 0;
    std::string what;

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
        what = withControlBytesEscaped(error.what());
        // The library's message starts with its tag and its own position.
        const std::size_t tagEnd = what.find("] ");
        if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
        const std::size_t positionEnd = what.find(": ");
        if (what.rfind("parse error", 0) == 0 && positionEnd != std::string::npos)
            what.erase(0, positionEnd + 2);
        return false;
    }
};

// Some viewers save a HAR as a script: NAME({...}), a byte order mark before it too.
std::string jsonpHint(std::string_view text) {
    std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t nameStart = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                               text[i] == '_' || text[i] == '$' || text[i] == '.'))
        ++i;
    if (i == nameStart || i >= text.size() || text[i] != '(') return std::string();
    return "; hint: the file looks JSONP-wrapped (" +
           std::string(text.substr(nameStart, std::min<std::size_t>(i - nameStart, 40))) +
           "(...)); remove the wrapper";
}

// A walk over valid JSON text, value by value, without building anything.
class JsonWalk {
public:
    explicit JsonWalk(std::string_view text) : text_(text) {}

    std::size_t skipBlanks(std::size_t i) const {
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r')) ++i;
        return i;
    }
    // From the opening quote to just past the closing one.
    std::size_t skipString(std::size_t i) const {
        for (++i; i < text_.size() && text_[i] != '"'; ++i)
            if (text_[i] == '\\') ++i;
        return i + 1;
    }
    std::size_t skipValue(std::size_t i) const {
        if (i >= text_.size()) return i;
        if (text_[i] == '"') return skipString(i);
        if (text_[i] != '{' && text_[i] != '[') {
            while (i < text_.size() && std::string_view(",}] \t\r\n").find(text_[i]) == std::string_view::npos) ++i;
            return i;
        }
        std::size_t depth = 0;
        for (; i < text_.size(); ++i) {
            if (text_[i] == '"') i = skipString(i) - 1;
            else if (text_[i] == '{' || text_[i] == '[') ++depth;
            else if ((text_[i] == '}' || text_[i] == ']') && --depth == 0) return i + 1;
        }
        return i;
    }
    // The start of the member `key` of the object at i, or npos.
    std::size_t member(std::size_t i, const std::string &key) const {
        for (i = skipBlanks(i + 1); i < text_.size() && text_[i] == '"';) {
            const std::size_t keyEnd = skipString(i);
            const bool found = keyOf(i, keyEnd) == key;
            const std::size_t value = skipBlanks(skipBlanks(keyEnd) + 1);
            if (found) return value;
            i = skipBlanks(skipValue(value));
            if (i < text_.size() && text_[i] == ',') i = skipBlanks(i + 1);
        }
        return std::string_view::npos;
    }
    // The start of element n of the array at i, or npos.
    std::size_t element(std::size_t i, std::size_t n) const {
        i = skipBlanks(i + 1);
        for (; i < text_.size() && text_[i] != ']'; --n) {
            if (n == 0) return i;
            i = skipBlanks(skipValue(i));
            if (i < text_.size() && text_[i] == ',') i = skipBlanks(i + 1);
        }
        return std::string_view::npos;
    }
    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

private:
    std::string keyOf(std::size_t begin, std::size_t end) const {
        const std::string_view quoted = text_.substr(begin, end - begin);
        if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
        // A name this parser refuses (a lone surrogate escape) matches no token.
        const nlohmann::json key = nlohmann::json::parse(quoted, nullptr, false);
        return key.is_string() ? key.get<std::string>() : std::string(quoted);
    }

    std::string_view text_;
};

}  // namespace

std::size_t offsetOfPointer(std::string_view text, std::size_t offset, std::string_view pointer) {
    const JsonWalk walk(text);
    std::size_t at = walk.skipBlanks(offset);
    while (!pointer.empty() && pointer[0] == '/') {
        const std::size_t next = pointer.find('/', 1);
        // The pointers of this host name fixed members: no "~" or "/" to unescape.
        const std::string token(pointer.substr(1, next == std::string_view::npos ? next : next - 1));
        pointer = next == std::string_view::npos ? std::string_view() : pointer.substr(next);
        std::size_t found = std::string_view::npos;
        if (walk.at(at) == '{') found = walk.member(at, token);
        else if (walk.at(at) == '[' && !token.empty() && token.find_first_not_of("0123456789") == std::string::npos)
            found = walk.element(at, std::stoul(token));
        if (found == std::string_view::npos) return offset;
        at = found;
    }
    return at;
}

std::string positionOf(std::string_view text, std::size_t offset) {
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
                      const std::string &fallbackWhat, std::string_view parsed) {
    ErrorFinder finder;
    const std::string_view recorded = text.substr(begin, end - begin);
    std::string_view part = parsed.empty() ? recorded : parsed;
    // A lone surrogate escape is data this host reads: the error is elsewhere.
    std::optional<LoneSurrogates> repaired;
    if (parsed.empty()) repaired = LoneSurrogates::replaceIn(part);
    if (repaired) part = repaired->text();
    nlohmann::json::sax_parse(part.begin(), part.end(), &finder);
    std::size_t offset = fallbackOffset;
    std::string what = fallbackWhat;
    if (finder.found) {
        offset = begin + finder.offset;
        what = part.data() == recorded.data() ? finder.what
                                              : withRecordedEscapes(finder.what, recorded, part, finder.offset);
        // The parser wanted more: whatever it was reading, the file is cut short.
        if (offset >= text.size()) what = "the file ends early (unexpected end of input)";
        // The parser takes a NUL for the end of its input; say what is there.
        const std::string endOfInput = "unexpected end of input";
        const std::size_t at = what.find(endOfInput);
        if (offset < end && text[offset] == '\0' && at != std::string::npos)
            what.replace(at, endOfInput.size(), "unexpected '\\x00'");
    }
    throw InputError(messageAt(name, text, offset, "not valid JSON: " + what) + jsonpHint(text));
}

}  // namespace dfe_convert
