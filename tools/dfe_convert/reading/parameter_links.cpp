#include "reading/parameter_links.h"

#include "reading/parameters.h"
#include "text/charset.h"
#include "text/digest.h"

#include <optional>

namespace dfe_convert {

bool standsFor(std::string_view recorded, const ParameterText &text) {
    if (recorded == text.sent) return true;
    if (!text.truncated) return recorded == text.decoded;
    // Decoded "ab", cut at a NUL, is matched by "ab\0cd" but not by "ab" or "abc".
    return recorded.size() > text.decoded.size() && recorded.substr(0, text.decoded.size()) == text.decoded &&
           recorded[text.decoded.size()] == '\0';
}

ListEdits linkEdits(const std::vector<NamedBytes> &recorded, std::string_view rawText,
                    const std::vector<DecodedParameter> &decoded, const std::string &listPointer,
                    bool standsForNothing, const std::string &charset) {
    std::optional<CharsetText> text;
    if (!charset.empty()) text.emplace(charset);
    const auto inCharset = [&](std::string_view recorded, const std::string &decodedBytes) {
        return text && text->toUtf8(decodedBytes) == recorded;
    };
    ListEdits edits;
    edits.links.resize(recorded.size());
    const std::vector<ParameterSpan> spans = splitParameterSpans(rawText);
    if (spans.size() != decoded.size()) {
        for (const DecodedParameter &parameter : decoded) {
            const int i = parameter.recordedIndex;
            if (i < 0 || static_cast<std::size_t>(i) >= recorded.size()) continue;
            const NamedBytes &element = recorded[static_cast<std::size_t>(i)];
            if (element.name == parameter.name &&
                standsFor(element.value, {parameter.value, parameter.value, parameter.valueTruncated}))
                continue;
            edits.warnings.push_back("at " + listPointer + "/" + std::to_string(i) +
                                     ": edited, but the raw text no longer has the parameters it was decoded "
                                     "from; the edit is not carried into it and is undone");
            edits.undone.emplace_back(static_cast<std::size_t>(i), &parameter);
        }
        return edits;
    }
    std::vector<bool> linked(recorded.size(), false);
    for (std::size_t j = 0; j < decoded.size(); ++j) {
        const int i = decoded[j].recordedIndex;
        if (i < 0 || static_cast<std::size_t>(i) >= recorded.size()) continue;
        linked[static_cast<std::size_t>(i)] = true;
        ParameterLink &link = edits.links[static_cast<std::size_t>(i)];
        link.split = static_cast<int>(j);
        link.nameEdited = !standsFor(recorded[i].name, {spans[j].name(rawText), decoded[j].name, false}) &&
                          !inCharset(recorded[i].name, decoded[j].name);
        link.valueEdited = !standsFor(recorded[i].value,
                                      {spans[j].value(rawText), decoded[j].value, decoded[j].valueTruncated}) &&
                           !inCharset(recorded[i].value, decoded[j].value);
    }
    // An element added since decoding cannot add a parameter. (The edits of
    // a list that stood for nothing are refused one by one elsewhere.)
    for (std::size_t i = 0; i < recorded.size() && !standsForNothing; ++i) {
        if (linked[i]) continue;
        edits.warnings.push_back("at " + listPointer + "/" + std::to_string(i) +
                                 ": stands for no parameter of the raw text (added since decoding?); edit the raw "
                                 "text to add one");
    }
    return edits;
}

void addParameter(Digest &digest, std::string_view name, std::string_view value, bool valueTruncated,
                  int recordedIndex) {
    digest.add(name).add('\0').add(value).add('\0').add(valueTruncated ? 't' : 'f');
    digest.add(std::to_string(recordedIndex)).add('\0');
}

std::string digestOf(const std::vector<DecodedParameter> &decoded) {
    Digest digest;
    for (const DecodedParameter &parameter : decoded)
        addParameter(digest, parameter.name, parameter.value, parameter.valueTruncated, parameter.recordedIndex);
    return digest.text();
}

}  // namespace dfe_convert
