#include "pipeline/entry_selection.h"

#include <cstdlib>

#include "basics/errors.h"

namespace dfe_convert {
namespace {

bool holds(std::string_view text, std::string_view match) { return text.find(match) != std::string_view::npos; }

bool pairsHold(const std::vector<NamedBytes> &pairs, std::string_view match) {
    for (const NamedBytes &pair : pairs)
        if (holds(pair.name, match) || holds(pair.value, match)) return true;
    return false;
}

bool convertedListHolds(const ConvertedEntry &c, const ListResult &list, std::string_view match) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Outcome name = c.nameOf(list, i), value = c.valueOf(list, i);
        if ((name.converted && holds(name.bytes, match)) || (value.converted && holds(value.bytes, match)))
            return true;
    }
    return false;
}

bool mayConvert(std::string_view text) { return text.find_first_of("%+") != std::string_view::npos; }

std::size_t indexNamed(std::string_view text, std::string_view whole) {
    const std::string digits(text);
    char *end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9' || *end != '\0')
        throw UsageError("--entries: '" + std::string(whole) + "' is not an entry index or range (3, 5-9)");
    return static_cast<std::size_t>(value);
}

}  // namespace

bool EntrySelection::selects(std::size_t index) const {
    if (ranges.empty()) return true;
    for (const auto &range : ranges)
        if (index >= range.first && index <= range.second) return true;
    return false;
}

std::vector<std::pair<std::size_t, std::size_t>> entryRangesNamed(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        const std::size_t dash = part.find('-');
        const std::size_t first = indexNamed(part.substr(0, dash), part);
        const std::size_t last = dash == std::string_view::npos ? first : indexNamed(part.substr(dash + 1), part);
        if (last < first) throw UsageError("--entries: '" + std::string(part) + "' ends before it begins");
        ranges.emplace_back(first, last);
        if (comma == std::string_view::npos) return ranges;
        text.remove_prefix(comma + 1);
    }
}

bool recordedMatches(const HarEntry &entry, std::string_view match) {
    return holds(entry.url, match) || pairsHold(entry.queryParameters, match) ||
           pairsHold(entry.formParameters, match) || pairsHold(entry.recordedQuery, match) ||
           pairsHold(entry.recordedForm, match);
}

bool convertedMatches(const ConvertedEntry &c, std::string_view match) {
    if (convertedListHolds(c, c.query, match) || convertedListHolds(c, c.form, match)) return true;
    const Entity *out = c.output.get();
    return out != nullptr && out->searchPath.data != nullptr &&
           holds(std::string_view(reinterpret_cast<const char *>(out->searchPath.data), out->searchPath.length), match);
}

bool conversionCouldMatch(const HarEntry &entry) {
    if (mayConvert(entry.exchange.searchPath)) return true;
    for (const auto *pairs : {&entry.queryParameters, &entry.formParameters})
        for (const NamedBytes &pair : *pairs)
            if (mayConvert(pair.name) || mayConvert(pair.value)) return true;
    return false;
}

}  // namespace dfe_convert
