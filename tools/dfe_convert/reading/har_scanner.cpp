#include "reading/har_scanner.h"

#include <nlohmann/json.hpp>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "basics/errors.h"
#include "reading/json_position.h"

namespace dfe_convert {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool endsScalar(char c) { return isBlank(c) || c == ',' || c == '}' || c == ']' || c == ':'; }

// Bit i set when text[i] is structural, for the 64 bytes from `text`: what
// the walk over an object or array stops at, brackets, quotes and the
// backslashes of escapes.
uint64_t structuralMask(const char *text) {
#ifdef __SSE2__
    // '[' and ']' with bit 5 set are '{' and '}'.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), bit5 = _mm_set1_epi8(0x20);
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * part));
        const __m128i folded = _mm_or_si128(bytes, bit5);
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
        mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (16 * part);
    }
    return mask;
#else
    static const std::array<uint8_t, 256> kStructural = [] {
        std::array<uint8_t, 256> table{};
        for (const unsigned char c : {'"', '\\', '{', '}', '[', ']'}) table[c] = 1;
        return table;
    }();
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= uint64_t{kStructural[static_cast<unsigned char>(text[i])]} << i;
    return mask;
#endif
}

}  // namespace

HarScanner::HarScanner(std::string_view text, const std::string &name) : text_(text), name_(name) {}

void HarScanner::failSyntax(const std::string &what) {
    throwSyntaxError(text_, 0, text_.size(), name_, at_, what);
}

void HarScanner::failStructure(std::size_t offset, const std::string &pointer,
                               const std::string &problem) {
    throw InputError(messageAt(name_, text_, offset, "at " + pointer + ": " + problem));
}

// Exporters may start the file with one; a reader ignores it. Positions
// still count its three bytes, as they are the file's.
void HarScanner::skipByteOrderMark() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
}

void HarScanner::skipBlanks() {
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
}

bool HarScanner::take(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
        ++at_;
        return true;
    }
    return false;
}

void HarScanner::expect(char c, const char *what) {
    if (!take(c)) failSyntax(std::string("expected ") + what);
}

// Answers the offset after the closing quote of the string opening at `at`.
std::size_t HarScanner::skipString(std::size_t at) {
    std::size_t from = at + 1;
    for (;;) {
        const void *quote = std::memchr(text_.data() + from, '"', text_.size() - from);
        if (quote == nullptr) failSyntax("a string that does not end");
        const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(quote) - text_.data());
        std::size_t backslashes = 0;
        while (end - backslashes > from && text_[end - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return end + 1;
        from = end + 1;
    }
}

// Answers the offset after the value starting at `at`: brackets are only
// counted here, the parser of the slice checks them.
std::size_t HarScanner::skipValue(std::size_t at) {
    if (at >= text_.size()) failSyntax("unexpected end of input");
    const char first = text_[at];
    if (first == '"') return skipString(at);
    if (first != '{' && first != '[') {
        std::size_t end = at;
        while (end < text_.size() && !endsScalar(text_[end])) ++end;
        if (end == at) failSyntax("expected a value");
        return end;
    }
    // Entries are mostly text between structural bytes: those are found 64
    // bytes at a time (the input stays readable for 64 bytes past its end).
    std::size_t depth = 0;
    bool inString = false;
    const std::size_t size = text_.size();
    std::size_t escaped = at;  // a byte before this one is never structural
    for (std::size_t block = at; block < size; block += 64) {
        uint64_t mask = structuralMask(text_.data() + block);
        if (size - block < 64) mask &= (uint64_t{1} << (size - block)) - 1;
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (i < escaped) continue;
            const char c = text_[i];
            if (inString) {
                if (c == '\\') escaped = i + 2;  // the escaped byte never ends the string
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
    }
    if (inString) failSyntax("a string that does not end");
    at_ = size;
    failSyntax("unexpected end of input");
}

std::string HarScanner::readKey() {
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != '"') failSyntax("expected a member name");
    keyAt_ = at_;
    const std::size_t end = skipString(at_);
    const std::string_view quoted = text_.substr(at_, end - at_);
    // The outline has few names: each is checked whole (escapes, control
    // bytes, UTF-8), as the parser checks the names inside an entry.
    std::string key;
    try {
        key = nlohmann::json::parse(quoted).get<std::string>();
    } catch (const nlohmann::json::exception &) {
        failSyntax("invalid member name");
    }
    at_ = end;
    expect(':', "':'");
    skipBlanks();
    return key;
}

// The next member's name, after a ',' unless it is the object's first.
std::string HarScanner::nextKey() {
    if (!firstMember_) expect(',', "',' or '}'");
    if (take('}')) failSyntax("expected a member name");
    firstMember_ = false;
    return readKey();
}

// A member passed over whole: its text is handed on as it stands.
InputPiece HarScanner::skippedMember(InputPiece::Kind kind, std::string key) {
    const std::size_t start = at_;
    at_ = skipValue(at_);
    return {kind, std::move(key), start, keyAt_, text_.substr(start, at_ - start)};
}

InputPiece HarScanner::topMember() {
    if (take('}')) {
        if (!sawLog_) failStructure(0, "/", "missing \"log\"");
        skipBlanks();
        if (at_ < text_.size()) {
            throw InputError(messageAt(name_, text_, at_,
                                       "not valid JSON: unexpected data after the HAR document"));
        }
        state_ = State::Done;
        return {InputPiece::End, "", at_, 0, {}};
    }
    std::string key = nextKey();
    if (key == "log" && !sawLog_) {
        sawLog_ = true;
        if (!take('{')) failStructure(at_, "/log", "expected an object");
        state_ = State::Log;
        firstMember_ = true;
        return logMember();
    }
    return skippedMember(InputPiece::TopMember, std::move(key));
}

InputPiece HarScanner::logMember() {
    if (take('}')) {
        if (!sawEntries_) failStructure(at_ - 1, "/log", "missing \"entries\"");
        state_ = State::Top;
        firstMember_ = false;
        return {InputPiece::LogEnd, "", at_, 0, {}};
    }
    std::string key = nextKey();
    if (key == "entries" && !sawEntries_) {
        sawEntries_ = true;
        if (!take('[')) failStructure(at_, "/log/entries", "expected an array");
        state_ = State::Entries;
        firstMember_ = true;
        return {InputPiece::EntriesBegin, key, at_, keyAt_, {}};
    }
    return skippedMember(InputPiece::LogMember, std::move(key));
}

InputPiece HarScanner::entry() {
    if (take(']')) {
        state_ = State::Log;
        return {InputPiece::EntriesEnd, "", at_, 0, {}};
    }
    if (!firstMember_ && !take(',')) failSyntax("expected ',' or ']'");
    firstMember_ = false;
    skipBlanks();
    const std::size_t start = at_;
    if (start >= text_.size()) failSyntax("unexpected end of input");
    if (text_[start] != '{') {
        at_ = skipValue(start);
        failStructure(start, "/log/entries/" + std::to_string(entryIndex_), "expected an object");
    }
    at_ = skipValue(start);
    ++entryIndex_;
    return {InputPiece::Entry, "", start, 0, text_.substr(start, at_ - start)};
}

InputPiece HarScanner::next() {
    switch (state_) {
        case State::Start:
            skipByteOrderMark();
            skipBlanks();
            if (at_ == text_.size()) throw InputError(name_ + ": the file is empty");
            if (text_[at_] != '{' && text_[at_] != '[' && text_[at_] != '"') failSyntax("expected '{'");
            if (!take('{')) {
                skipValue(at_);  // a syntax error of its own comes first
                failStructure(at_, "/", "expected an object");
            }
            state_ = State::Top;
            return topMember();
        case State::Top: return topMember();
        case State::Log:
            firstMember_ = false;
            return logMember();
        case State::Entries: return entry();
        case State::Done: break;
    }
    return {InputPiece::End, "", at_, 0, {}};
}

}  // namespace dfe_convert
