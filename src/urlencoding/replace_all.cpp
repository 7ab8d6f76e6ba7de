#include "urlencoding/replace_all.h"

namespace dfe {
namespace {

// True when some match could begin inside an inserted replacement, that is
// when a tail of the replacement is a head of the needle (or holds it).
bool matchMayStartInReplacement(std::string_view needle, std::string_view replacement) {
    for (size_t k = 0; k < replacement.size(); ++k) {
        std::string_view tail = replacement.substr(k);
        size_t common = tail.size() < needle.size() ? tail.size() : needle.size();
        if (tail.compare(0, common, needle, 0, common) == 0) return true;
    }
    return false;
}

// Matches cannot overlap an inserted replacement: one left-to-right pass.
std::string replaceInOnePass(std::string_view source, std::string_view needle,
                             std::string_view replacement) {
    std::string result;
    size_t at = source.find(needle);
    if (at == std::string_view::npos) return std::string(source);
    result.reserve(source.size());
    size_t from = 0;
    while (at != std::string_view::npos) {
        result.append(source, from, at - from);
        result.append(replacement);
        from = at + needle.size();
        at = source.find(needle, from);
    }
    result.append(source, from, std::string_view::npos);
    return result;
}

// The general case, which none of the codec's replacements needs: text before
// the search position is final, so it is moved out and only the rest is
// searched again. Each replacement costs a shift of the rest.
std::string replaceRescanning(std::string_view source, std::string_view needle,
                              std::string_view replacement) {
    std::string done;
    std::string rest(source);
    size_t at;
    while ((at = rest.find(needle)) != std::string::npos) {
        done.append(rest, 0, at);
        rest.replace(0, at + needle.size(), replacement);
    }
    done.append(rest);
    return done;
}

}  // namespace

std::string replaceAll(std::string_view source, std::string_view needle,
                       std::string_view replacement) {
    if (needle.empty()) return std::string(source);
    if (!matchMayStartInReplacement(needle, replacement))
        return replaceInOnePass(source, needle, replacement);
    return replaceRescanning(source, needle, replacement);
}

}  // namespace dfe
