// Which entries of an input a run converts: by index (--entries) and by
// text (--match). Entries left out are neither converted nor written.
#ifndef DFE_CONVERT_ENTRY_SELECTION_H
#define DFE_CONVERT_ENTRY_SELECTION_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/entry_conversion.h"
#include "reading/har_entry.h"

namespace dfe_convert {

struct EntrySelection {
    // Inclusive ranges of entry indexes, as the report numbers them; none:
    // every entry.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // Kept when the URL, a query or form parameter's name or value holds
    // it, as recorded or converted; empty: every entry.
    std::string match;

    bool selects(std::size_t index) const;
    bool matching() const { return !match.empty(); }
};

// "3,5-9"; throws UsageError naming what is not a number or a range.
std::vector<std::pair<std::size_t, std::size_t>> entryRangesNamed(std::string_view text);

// Whether the entry as read holds the text: its URL, its parameters.
bool recordedMatches(const HarEntry &entry, std::string_view match);
// Whether a converted name or value of its parameters, or its converted
// search path, holds it.
bool convertedMatches(const ConvertedEntry &converted, std::string_view match);
// Whether converting could give the entry text it does not hold as read:
// only escapes and '+' change when they convert.
bool conversionCouldMatch(const HarEntry &entry);

}  // namespace dfe_convert

#endif
