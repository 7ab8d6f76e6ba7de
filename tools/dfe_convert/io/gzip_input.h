// A gzip-compressed input (a .har.gz), known by its first two bytes and
// inflated through zlib into an unlinked temporary file: the text is then
// mapped and read as a plain file is, so memory stays bounded, and every
// position counts in the uncompressed text.
#ifndef DFE_CONVERT_GZIP_INPUT_H
#define DFE_CONVERT_GZIP_INPUT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dfe_convert {

bool isGzip(std::string_view bytes);

struct InflatedFile {
    int descriptor = -1;  // of the unlinked file, for the caller to close
    std::size_t size = 0;
};

// Inflates every gzip member of `compressed` into a temporary file of
// $TMPDIR (else /tmp). Throws InputError naming `name` for data that is not
// gzip, ends early or is followed by anything else, and for a text longer
// than `limit`, which is never written past. `consumed(n)` is told as the
// first n compressed bytes are done with.
InflatedFile inflateToTemporaryFile(std::string_view compressed, const std::string &name,
                                    uint64_t limit, const std::function<void(std::size_t)> &consumed);

}  // namespace dfe_convert

#endif
