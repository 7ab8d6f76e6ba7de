// gzip files for the tests of dfe-convert, made with zlib.
#ifndef DFE_TESTS_TOOL_GZIP_SUPPORT_H
#define DFE_TESTS_TOOL_GZIP_SUPPORT_H

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace har_test {

// One gzip member of `text`.
inline std::string gzipped(const std::string &text) {
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst case for these settings, so one deflate call with Z_FINISH can
    // end the stream.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd, so the stream's memory is freed on failure too.
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace har_test

#endif
