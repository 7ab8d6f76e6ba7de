// Walks the outline of a HAR document without building it: the members of
// the top object and of "log" as JSON slices, and the entries one by one.
// What a slice holds is checked by whoever parses it.
#ifndef DFE_CONVERT_HAR_SCANNER_H
#define DFE_CONVERT_HAR_SCANNER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "reading/input_format.h"

namespace dfe_convert {

class HarScanner final : public EntryScanner {
public:
    // `text` must stay readable for kInputPadding bytes past its end.
    HarScanner(std::string_view text, const std::string &name);

    // The next piece, in document order. Throws InputError naming the file
    // and the position of a malformed outline or data after the document,
    // or only the file when it holds nothing but blanks.
    InputPiece next() override;


private:
    enum class State { Start, Top, Log, Entries, Done };

    InputPiece topMember();
    InputPiece logMember();
    InputPiece entry();
    std::string readKey();
    std::size_t skipValue(std::size_t at);
    std::size_t skipString(std::size_t at);
    void skipByteOrderMark();
    void skipBlanks();
    bool take(char c);
    void expect(char c, const char *what);
    std::string nextKey();
    InputPiece skippedMember(InputPiece::Kind kind, std::string key);
    [[noreturn]] void failSyntax(const std::string &what);
    [[noreturn]] void failStructure(std::size_t offset, const std::string &pointer,
                                    const std::string &problem);

    std::string_view text_;
    const std::string &name_;
    std::size_t at_ = 0;
    std::size_t keyAt_ = 0;  // of the last member name read
    State state_ = State::Start;
    bool sawLog_ = false;
    bool sawEntries_ = false;
    bool firstMember_ = true;
    std::size_t entryIndex_ = 0;
};

}  // namespace dfe_convert

#endif
