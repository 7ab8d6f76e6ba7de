// What a decoded HTTP message carries in its Urlencoding-Dfe header so that
// encoding gives back the recorded message byte for byte: for every element
// of every list its name as written and how its name and value were
// recorded, the same for the bodies, and the chunk lines of a chunked body
// that decoded.
#ifndef DFE_CONVERT_HTTP_MARK_H
#define DFE_CONVERT_HTTP_MARK_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/har_entry.h"
#include "reading/http_exchange.h"

namespace dfe_convert {

// How a value was recorded, when decoding changed it.
struct RecordedStyle {
    enum Kind {
        AsItStands,  // decoding left it as recorded: it is not encoded back
        Canonical,   // the recorded text is what encoding gives
        Plus,        // the same with '+' for every blank
        Verbatim,    // any other text: `recorded`, written back while the value has `digest`
    };
    Kind kind = AsItStands;
    std::string recorded, digest;
};

struct MarkedElement {
    std::string name;  // as the decoded message writes it
    RecordedStyle nameStyle, valueStyle;
};

struct HttpMark {
    std::map<std::string, std::vector<MarkedElement>> lists;  // by list pointer
    std::map<std::string, RecordedStyle> bodies;               // by body pointer
    std::map<std::string, std::vector<std::string>> chunks;    // recorded chunk size lines, by body pointer
    // The blank lines between the request and its response, and after the
    // message: what a body edited since runs up to.
    std::size_t between = 0, after = 0;
    bool response = false;  // a response follows the request
    // Whose body its Content-Length frames: only they get the length of an edit.
    bool requestLength = false, responseLength = false;
    // A Content-Length decoding changed, as recorded, by body pointer.
    std::map<std::string, std::string> lengths;
};

// The list pointers of an exchange beside its elements.
struct HttpList {
    const char *path;
    const std::vector<HttpPair> *pairs;
    bool encodesAdded;  // an element added after decoding is encoded (parameters, cookies)
};
std::vector<HttpList> listsOf(const HttpExchange &exchange);

// Whether the head of the text holds the mark header.
bool holdsHttpMark(std::string_view text);
// A copy of a message this host decoded whose every Content-Length is what
// its body now is (up to its response, or to the blank lines the mark says
// end the message), so that an edit needs no count.
std::string asEdited(std::string_view text);
// A copy of the same length whose request target has '+' for each blank,
// which a parser takes: a decoded target may hold blanks.
std::string withTargetBlanksHidden(std::string_view text);

// Throws InputError naming the place when the value is not a mark.
HttpMark readHttpMark(std::string_view value, const std::string &where);
// The mark as the value of its header: JSON on one line, in ASCII.
std::string httpMarkText(const HttpMark &mark);

// For each element of `list`, the marked element of the same name and
// occurrence among that name, or null for one added or renamed since.
std::vector<const MarkedElement *> alignedMarks(const HttpMark &mark, const HttpList &list, std::string_view text);

// Sets what an encoding run converts of a message this host decoded.
void followHttpMark(const HttpExchange &exchange, std::string_view text, const std::string &name, HarEntry &entry);

}  // namespace dfe_convert

#endif
