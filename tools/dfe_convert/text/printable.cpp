/*
 * Walks the text once, copying well-formed UTF-8 sequences whole and spelling out in hex what is
 * malformed, a control byte or a byte order mark.
 */
#include "text/printable.h"

#include "text/utf8.h"

namespace dfe_convert {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The byte is unsigned so that both halves index within the table: 0x1B takes digits 1 and 11,
// giving \x1B.
void appendEscaped(std::string &out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

}  // namespace

std::string printable(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                appendEscaped(out, byte);
                // One byte only, so that what follows a broken lead is judged afresh: C3 41 gives
                // \xC3, then A.
                ++i;
            } else if (text.compare(i, length, kByteOrderMark) == 0) {
                // Invisible on a terminal, yet it is what a message points at.
                for (const char mark : kByteOrderMark) appendEscaped(out, static_cast<unsigned char>(mark));
                i += length;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        // Tabs and carriage returns are escaped even when line feeds stay.
        if ((byte < 0x20 && !(keepLineFeeds && byte == '\n')) || byte == 0x7F) appendEscaped(out, byte);
        else out += static_cast<char>(byte);
        ++i;
    }
    return out;
}

}  // namespace dfe_convert
