// http FILE: one raw HTTP/1.1 message, a request optionally followed by its
// response, as intercepting proxies save them: one entry.
#include <memory>

#include "reading/http_exchange.h"
#include "reading/http_har.h"
#include "reading/input_format.h"

namespace dfe_convert {
namespace {

// The whole text is the entry; there is no frame around it.
class MessageScanner final : public EntryScanner {
public:
    explicit MessageScanner(std::string_view text) : text_(text) {}

    InputPiece next() override {
        InputPiece piece;
        piece.kind = kinds_[step_ < 3 ? step_ : 3];
        if (piece.kind == InputPiece::Entry) piece.value = text_;
        if (piece.kind == InputPiece::EntriesEnd || piece.kind == InputPiece::End) piece.offset = text_.size();
        ++step_;
        return piece;
    }

private:
    static constexpr InputPiece::Kind kinds_[] = {InputPiece::EntriesBegin, InputPiece::Entry, InputPiece::EntriesEnd,
                                                  InputPiece::End};
    std::string_view text_;
    std::size_t step_ = 0;
};

std::unique_ptr<EntryScanner> scan(std::string_view text, const std::string &) {
    return std::make_unique<MessageScanner>(text);
}

HarEntry read(std::string_view text, const EntryPlace &place, bool followMarks, const InputBytes &) {
    const HttpExchange exchange = readHttpExchange(text, *place.sourceName);
    return httpEntryOf(exchange, place, followMarks);
}

std::string harEntry(std::string_view text, const EntryPlace &place) {
    return harEntryOf(readHttpExchange(text, *place.sourceName));
}

const char *const kExtensions[] = {".http", nullptr};

}  // namespace

const InputFormat kHttpInput = {"http", "convert raw HTTP messages (a request and its response)",
                                false, kExtensions, scan, read, harEntry};

}  // namespace dfe_convert
