// How the recorded queryString and postData.params relate to the raw text a
// request sends (the URL's query, the form body): which parameter of it each
// recorded element stands for and, in a document this host decoded, whether
// the user has changed the element since.
#ifndef DFE_CONVERT_PARAMETER_LINKS_H
#define DFE_CONVERT_PARAMETER_LINKS_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/exchange.h"
#include "text/digest.h"

namespace dfe_convert {

struct ParameterLink {
    int split = -1;  // the parameter of the raw text; -1: none
    bool nameEdited = false;
    bool valueEdited = false;

    bool edited() const { return nameEdited || valueEdited; }
};

// One text of a parameter split from the raw text: as sent and as decoded.
// A decoding cut at an encoded NUL (`truncated`) holds what came before it.
struct ParameterText {
    std::string_view sent;
    std::string_view decoded;
    bool truncated = false;
};

// Whether a recorded text is the parameter's text as sent or its decoding.
bool standsFor(std::string_view recorded, const ParameterText &text);

// What "_urlencoding" says of one parameter split from the raw text when
// this host decoded the entry.
struct DecodedParameter {
    std::string name, value;  // decoded; as sent where they did not convert
    bool valueTruncated = false;
    int recordedIndex = -1;  // the recorded element that stands for it
};

// What becomes of the edits of a recorded list this host decoded: each
// element's link to the raw text as it is now, and the warnings of edits that
// cannot reach it. There are no links when the raw text no longer has the
// parameters it was decoded from (the user edited the URL or body so): an
// element edited too is then `undone`, put back to the decoding of its
// parameter. An element that stands for no parameter (added since) is a
// warning unless the whole list stood for none (`standsForNothing`).
struct ListEdits {
    std::vector<ParameterLink> links;
    std::vector<std::string> warnings;
    std::vector<std::pair<std::size_t, const DecodedParameter *>> undone;
};
// `charset`: the form's declared one, whose text of a decoding stands for
// it too ("" for none).
ListEdits linkEdits(const std::vector<NamedBytes> &recorded, std::string_view rawText,
                    const std::vector<DecodedParameter> &decoded, const std::string &listPointer,
                    bool standsForNothing, const std::string &charset = "");

// The digest of such a list as "_urlencoding" holds it, fed one parameter
// at a time: an edit of it is told from it.
void addParameter(Digest &digest, std::string_view name, std::string_view value, bool valueTruncated,
                  int recordedIndex);
std::string digestOf(const std::vector<DecodedParameter> &decoded);

}  // namespace dfe_convert

#endif
