/*
 * Matches recorded name/value lists with the parameters split from the raw text. For decoding,
 * `linkRecorded` pairs the two one to one, `recordedIndexOf` turns that pairing round, and
 * `digestOfSplit` takes the result into a digest of the decoded texts. For encoding, `withEdits`
 * rebuilds the raw text and changes only the parameters that were edited. An index of -1 means "no
 * partner" throughout.
 */
#include "writing/recorded_lists.h"

#include "reading/parameters.h"
#include "text/charset.h"

#include <optional>

namespace dfe_convert {
namespace {

ParameterText textOf(std::string_view sent, const Outcome &outcome) {
    // A text that did not convert stands in for its own decoding, so it can still match as sent.
    if (!outcome.converted) return {sent, sent, false};
    return {sent, outcome.bytes, outcome.truncated};
}

// Pairs each recorded element with the first split parameter not yet taken
// that `matches` it; answers false when one finds none.
template <typename Matches>
bool pairAll(const std::vector<NamedBytes> &recorded, std::size_t splitCount, Matches matches,
             std::vector<int> &split) {
    // A parameter is taken once: with `a=1&a=1`, two recorded elements a=1 get 0 and 1, and a
    // third finds none and fails the list.
    std::vector<bool> taken(splitCount, false);
    split.assign(recorded.size(), -1);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        for (std::size_t j = 0; j < splitCount && split[i] < 0; ++j)
            if (!taken[j] && matches(recorded[i], j)) split[i] = static_cast<int>(j), taken[j] = true;
        // `split` is left partly filled here, so the caller has to reset it.
        if (split[i] < 0) return false;
    }
    return true;
}

}  // namespace

RecordedLinks linkRecorded(const std::vector<NamedBytes> &recorded, const ConvertedEntry &c,
                           const ListResult &split) {
    RecordedLinks links;
    const auto asSent = [&](const NamedBytes &element, std::size_t j) {
        return element.name == split.input(j).name && element.value == split.input(j).value;
    };
    // A recorder may have decoded a form in its declared charset: the text it
    // stored is then that of the bytes.
    std::optional<CharsetText> charset;
    // The lists are compared by address: the charset counts only when `split` is the form list of
    // `c` itself, not a copy of it.
    if (&split == &c.form && !c.entry.formCharset.empty()) charset.emplace(c.entry.formCharset);
    const auto stands = [&](std::string_view recorded, std::string_view sent, const Outcome &outcome) {
        if (standsFor(recorded, textOf(sent, outcome))) return true;
        // A decoding that fails gives no text and so equals no recorded one.
        return charset && outcome.converted && !outcome.truncated && charset->toUtf8(outcome.bytes) == recorded;
    };
    const auto decoded = [&](const NamedBytes &element, std::size_t j) {
        return stands(element.name, split.input(j).name, c.nameOf(split, j)) &&
               stands(element.value, split.input(j).value, c.valueOf(split, j));
    };
    // As sent is tried first for the whole list, so a list of plain texts such as `abc`, the same
    // in both forms, counts as sent.
    links.asSent = pairAll(recorded, split.size(), asSent, links.split);
    // The second pass starts afresh; when it fails too, every link goes back to -1 and no partial
    // pairing is left.
    if (!links.asSent && !pairAll(recorded, split.size(), decoded, links.split))
        links.split.assign(recorded.size(), -1);
    return links;
}

std::vector<int> recordedIndexOf(const RecordedLinks &links, std::size_t splitCount) {
    std::vector<int> recordedIndex(splitCount, -1);
    // With three parameters, links {2, 0} turn into {1, -1, 0}. Each link must be below
    // `splitCount`.
    for (std::size_t i = 0; i < links.split.size(); ++i)
        if (links.split[i] >= 0) recordedIndex[static_cast<std::size_t>(links.split[i])] = static_cast<int>(i);
    return recordedIndex;
}

std::string digestOfSplit(const ConvertedEntry &c, const ListResult &split, const std::vector<int> &recordedIndex) {
    Digest digest;
    for (std::size_t j = 0; j < split.size(); ++j) {
        const Outcome name = c.nameOf(split, j), value = c.valueOf(split, j);
        // What did not convert enters the digest as sent, and a parameter beyond the end of
        // `recordedIndex` counts as having no recorded element.
        addParameter(digest, name.converted ? name.bytes : std::string_view(split.input(j).name),
                     value.converted ? value.bytes : std::string_view(split.input(j).value), value.truncated,
                     j < recordedIndex.size() ? recordedIndex[j] : -1);
    }
    return digest.text();
}

bool withEdits(std::string_view rawText, const std::vector<ParameterLink> &links, const ListResult &encoded,
               std::string &out) {
    const std::vector<ParameterSpan> spans = splitParameterSpans(rawText);
    // The edit, if any, of each split parameter.
    std::vector<int> editOf(spans.size(), -1);
    bool any = false;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const ParameterLink &link = links[i];
        // `links` and `encoded` share the index i, so both must describe the same recorded
        // elements in the same order.
        if (!link.edited() || link.split < 0 || static_cast<std::size_t>(link.split) >= spans.size()) continue;
        if (encoded.at(i) == nullptr) continue;
        // If two links name the same parameter, the later edit wins.
        editOf[static_cast<std::size_t>(link.split)] = static_cast<int>(i);
        any = true;
    }
    out.clear();
    if (!any) return false;
    // An edit is written as the rest of the text is: '+' for blanks where it does so.
    const bool plus = usesPlusForBlanks(rawText);
    const auto styled = [plus](std::string_view encoded) {
        return plus ? withPlusForBlanks(encoded) : std::string(encoded);
    };
    std::size_t copied = 0;
    for (std::size_t j = 0; j < spans.size(); ++j) {
        // Unedited parameters are not copied here; they go out with the next edit or the final
        // append. In `a=1&b=2&c=3` with b's value now 5, this writes `a=1&`, `b`, `=5` and then
        // `&c=3`.
        if (editOf[j] < 0) continue;
        const std::size_t i = static_cast<std::size_t>(editOf[j]);
        const ConvertedPair &pair = *encoded.at(i);
        const NamedBytes &typed = encoded.input(i);
        const ParameterSpan &span = spans[j];
        // An empty text has nothing to encode; one that did not encode stays as sent.
        const bool name = links[i].nameEdited && (typed.name.empty() || pair.name.data != nullptr);
        const bool value = links[i].valueEdited && (typed.value.empty() || pair.valueConverted != 0);
        out.append(rawText, copied, span.begin - copied);
        if (name) out += styled(viewOf(pair.name));
        else out += span.name(rawText);
        if (value) {
            // The '=' is written even where the parameter was sent without one: `a` given the
            // value 1 becomes `a=1`.
            out += '=';
            out += styled(viewOf(pair.value));
        } else if (span.equals != std::string_view::npos) {
            // An untouched value keeps its '=' and its bytes as sent; a parameter without '=' gets
            // none.
            out.append(rawText, span.equals, span.end - span.equals);
        }
        copied = span.end;
    }
    out.append(rawText, copied, rawText.size() - copied);
    return true;
}

}  // namespace dfe_convert
