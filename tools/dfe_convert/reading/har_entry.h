// One entry of a HAR document, read from its JSON text into the exchange
// this host converts and the parameters it converts one by one.
#ifndef DFE_CONVERT_HAR_ENTRY_H
#define DFE_CONVERT_HAR_ENTRY_H

#include <simdjson.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "reading/parameter_links.h"
#include "reading/lone_surrogates.h"

namespace dfe_convert {

// Where the entry stands, for messages.
struct EntryPlace {
    const std::string *sourceName;
    std::string_view text;  // the whole document
    std::size_t offset;     // of the entry
    std::size_t index;
    // Set when the entry was parsed from the copy this names.
    const LoneSurrogates *loneSurrogates = nullptr;
};

struct HarEntry {
    std::size_t index = 0;
    std::optional<std::string> startedDateTime;
    std::string method;
    std::string url;
    std::optional<int64_t> status;
    bool hasResponse = true;  // generators and replay tools record requests only
    Exchange exchange;

    // The URL's query split ("queryFromUrl"), else the recorded queryString.
    std::vector<NamedBytes> queryParameters;
    bool queryFromUrl = false;
    // A form body split ("formFromText"), else the recorded postData.params;
    // `hasForm` false when there are neither.
    std::vector<NamedBytes> formParameters;
    bool hasForm = false;
    bool formFromText = false;
    // Decoding: the recorded lists beside the parameters split from raw text.
    std::vector<NamedBytes> recordedQuery, recordedForm;
    // The character set the form's content type declares, when it is one the
    // C library knows other than UTF-8; "" otherwise.
    std::string formCharset;

    std::string contentEncoding;     // as recorded: "" or "base64"
    std::string requestBodyEncoding;  // postData's, the same way
    // Bodies in an encoding this host does not know, as recorded.
    std::optional<std::string> unreadRequestText, unreadResponseText;
    std::vector<std::string> warnings;

    // An entry this host wrote before: only these paths are converted.
    bool selective = false;
    std::set<std::string> selected;
    // What decoding kept of the strings it rewrote (converted values whose
    // text changed, text that held bytes a JSON tool cannot keep), by their
    // pointer in the entry: the recorded JSON text between the quotes, and
    // the digest of what was written in its place.
    struct RecordedText {
        std::string json, digest;
        // The recorded JSON string, quotes and all, and the bytes it stands for.
        std::string token() const { return '"' + json + '"'; }
        std::string bytes() const;
    };
    std::map<std::string, RecordedText> recorded;
    // Those still as decoding wrote them: each is written back as recorded.
    std::set<std::string> unchanged;
    // Recorded lists that stand for no parameter of the raw text: their
    // elements are all in `recorded`, and an edit of one is refused.
    std::set<std::string> unlinkedLists;
    // The form body as recorded, when decoding wrote it otherwise (a form of
    // one bare name decodes as a field): what its parameters' edits go into.
    std::optional<std::string> recordedFormText;
    std::string_view formText() const { return recordedFormText ? *recordedFormText : exchange.requestBody; }
    // Recorded lists that hold the text as sent: an edit goes into them encoded.
    std::set<std::string> asSentLists;
    // Decoding found the Cookie headers holding the cookies: an edit of the
    // list goes into them.
    bool cookiesInHeader = false;
    // Edits that could not reach the request, each named in a warning.
    std::size_t editsNotCarried = 0;
    // The list strings whose edit is undone, by pointer: the JSON text each is written back as.
    std::map<std::string, std::string> undone;
    std::optional<std::string> recordedContentEncoding;  // from "_urlencoding"
    std::optional<std::string> recordedRequestBodyEncoding;
    bool heldLoneSurrogates = false;  // the entry's text had lone surrogate escapes
    // The parameters decoded from the raw text, and each recorded element's
    // link to them; an edited one is encoded into the raw text.
    std::vector<DecodedParameter> decodedQuery, decodedForm;
    std::vector<ParameterLink> queryLinks, formLinks;

    // content.encoding as the recorder wrote it, before any run of this host.
    std::string originalContentEncoding() const {
        return selective ? recordedContentEncoding.value_or("") : contentEncoding;
    }
    std::string originalRequestBodyEncoding() const {
        return selective ? recordedRequestBodyEncoding.value_or(requestBodyEncoding) : requestBodyEncoding;
    }
};

// Throws InputError "NAME:LINE:COLUMN: at POINTER: PROBLEM". With
// `followMarks`, an entry that carries "_urlencoding" is read for converting
// back exactly the values it lists.
HarEntry readHarEntry(const simdjson::dom::element &entry, const EntryPlace &place, bool followMarks);

// Whether reading the entry put U+FFFD in place of a lone surrogate escape,
// as its warnings say; an escape of a byte (\udc80 + b) gives the byte back,
// which loses nothing.
bool replacedLoneSurrogates(const HarEntry &entry);

// Parses the entry's text with `parser`; throws the syntax error in one line.
// An entry with lone surrogate escapes is parsed from a copy kept in
// `repaired`, which must outlive what is read from the result.
simdjson::dom::element parseEntry(simdjson::dom::parser &parser, std::string_view json,
                                  const EntryPlace &place, std::optional<LoneSurrogates> &repaired);

}  // namespace dfe_convert

#endif
