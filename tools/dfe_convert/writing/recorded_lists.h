// The recorded queryString and postData.params beside the parameters split
// from the raw text (the URL's query, the form body) that this host converts.
#ifndef DFE_CONVERT_RECORDED_LISTS_H
#define DFE_CONVERT_RECORDED_LISTS_H

#include <string>
#include <string_view>
#include <vector>

#include "conversion/entry_conversion.h"
#include "reading/parameter_links.h"

namespace dfe_convert {

// Decoding: which split parameter each recorded element stands for (-1:
// none). A list whose every element is, byte for byte, one of the split
// parameters as sent holds the text as sent (`asSent`): its values are
// replaced by their decoding. Else a list whose every element is one of
// them as sent or decoded holds them decoded and is left as recorded. A list
// that is neither stands for nothing.
struct RecordedLinks {
    std::vector<int> split;
    bool asSent = false;
};
RecordedLinks linkRecorded(const std::vector<NamedBytes> &recorded, const ConvertedEntry &c,
                           const ListResult &split);

// For each split parameter, the recorded element that stands for it (-1: none).
std::vector<int> recordedIndexOf(const RecordedLinks &links, std::size_t splitCount);

// The digest of the split parameters as "_urlencoding" writes them and
// encoding reads them.
std::string digestOfSplit(const ConvertedEntry &c, const ListResult &split, const std::vector<int> &recordedIndex);

// Encoding: the raw text with each edited parameter's name or value in its
// encoded form (`encoded`, the list of the recorded elements, converted);
// answers false, leaving `out` empty, when nothing was edited.
bool withEdits(std::string_view rawText, const std::vector<ParameterLink> &links,
               const ListResult &encoded, std::string &out);

}  // namespace dfe_convert

#endif
