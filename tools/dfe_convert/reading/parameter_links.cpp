/*
 * Finds which recorded parameters were changed since they were decoded. linkEdits splits the raw
 * text again, pairs its spans with the decoded parameters by position and asks standsFor about
 * each name and value. The links run parallel to the recorded list, so an element no parameter
 * points to keeps split -1.
 */
#include "reading/parameter_links.h"

#include "reading/parameters.h"

namespace dfe_convert {

bool standsFor(std::string_view recorded, const ParameterText &text) {
    if (recorded == text.sent) return true;
    if (!text.truncated) return recorded == text.decoded;
    // Decoded "ab", cut at a NUL, is matched by "ab\0cd" but not by "ab" or "abc".
    return recorded.size() > text.decoded.size() && recorded.substr(0, text.decoded.size()) == text.decoded &&
           recorded[text.decoded.size()] == '\0';
}

std::vector<ParameterLink> linkEdits(const std::vector<NamedBytes> &recorded, std::string_view rawText,
                                     const std::vector<DecodedParameter> &decoded, const std::string &listPointer,
                                     std::vector<std::string> &warnings) {
    std::vector<ParameterLink> links(recorded.size());
    const std::vector<ParameterSpan> spans = splitParameterSpans(rawText);
    // Only the counts are compared: "a=1&b=2" changed to "a=1&c=2" is still paired.
    if (spans.size() != decoded.size()) {
        if (!decoded.empty())
            warnings.push_back("at " + listPointer +
                               ": the raw text no longer has the parameters it was decoded from; "
                               "edits of this list are not carried into it");
        return links;
    }
    for (std::size_t j = 0; j < decoded.size(); ++j) {
        const int i = decoded[j].recordedIndex;
        if (i < 0 || static_cast<std::size_t>(i) >= recorded.size()) continue;
        ParameterLink &link = links[static_cast<std::size_t>(i)];
        link.split = static_cast<int>(j);
        link.nameEdited = !standsFor(recorded[i].name, {spans[j].name(rawText), decoded[j].name, false});
        link.valueEdited = !standsFor(recorded[i].value,
                                      {spans[j].value(rawText), decoded[j].value, decoded[j].valueTruncated});
    }
    return links;
}

}  // namespace dfe_convert
