// The input formats of an entry run, each one reader of its own: how it
// splits an input into its entries and the text around them, and how it
// reads one entry into what converts, found in one table. A new format is a
// file with both and a row of the table.
#ifndef DFE_CONVERT_INPUT_FORMAT_H
#define DFE_CONVERT_INPUT_FORMAT_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "io/input_bytes.h"
#include "reading/har_entry.h"

namespace dfe_convert {

// A piece of an input, in input order. An input without a frame of its
// own around the entries (one message) is EntriesBegin, its entries,
// EntriesEnd and End.
struct InputPiece {
    enum Kind { TopMember, LogMember, EntriesBegin, Entry, EntriesEnd, LogEnd, End };
    Kind kind = End;
    std::string key;         // TopMember, LogMember
    std::size_t offset = 0;  // of the value in the text
    std::size_t keyOffset = 0;  // TopMember, LogMember, EntriesBegin: of the member's name
    std::string_view value;  // TopMember, LogMember, Entry: the text (JSON for a HAR)
};

class EntryScanner {
public:
    virtual ~EntryScanner() = default;
    // The next piece. Throws InputError naming the input and the position
    // of what is malformed.
    virtual InputPiece next() = 0;
};

struct InputFormat {
    const char *name;   // the mode word that reads it
    const char *help;   // what it reads, for --help
    bool gunzip;        // a gzip-compressed input is read inflated
    // How the names of its files end, longest first, for the files of a
    // directory to read and the names of their outputs; null-terminated.
    const char *const *extensions;
    // `text` must stay readable for kInputPadding bytes past its end.
    std::unique_ptr<EntryScanner> (*scanner)(std::string_view text, const std::string &name);
    // Reads an Entry piece's text, on a worker thread; throws InputError
    // naming its position. Bytes of `input` it has read for the last time
    // it may give back. With `followMarks`, an entry this host wrote is read
    // for converting back exactly what it lists.
    HarEntry (*read)(std::string_view text, const EntryPlace &place, bool followMarks, const InputBytes &input);
    // The entry as the HAR entry a recorder would write, for the formats
    // that write a HAR; null for a HAR, whose entries are that already.
    std::string (*harEntry)(std::string_view text, const EntryPlace &place);
};

// In the order --help lists them; the first is the one of "har".
extern const InputFormat *const kInputFormats[];
extern const std::size_t kInputFormatCount;
const InputFormat *findInputFormat(std::string_view name);

// The formats, one file each.
extern const InputFormat kHarInput;
extern const InputFormat kHttpInput;

}  // namespace dfe_convert

#endif
