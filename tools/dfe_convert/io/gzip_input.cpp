/*
 * Inflates gzip data held in memory into a nameless temporary file and hands back its descriptor
 * and size. inflateInto feeds zlib one chunk at a time, checks each piece of output against the
 * limit, writes it, and only then reports how far the compressed bytes are used up. Whatever fails
 * on the way is thrown, and the descriptor is closed before the exception leaves.
 */
#include "io/gzip_input.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "basics/errors.h"
#include "io/input_bytes.h"

namespace dfe_convert {
namespace {

constexpr std::size_t kChunk = 1 << 18;

std::string temporaryDirectory() {
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// A file no other process can open, gone when it is closed.
int openTemporaryFile(const std::string &name) {
    const std::string dir = temporaryDirectory();
    // O_TMPFILE makes a file that never has a name, but not every file system supports it; the
    // fallback makes a named one and unlinks it at once.
    int descriptor = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
    std::string path = dir + "/dfe-convert-XXXXXX";
    descriptor = mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0)
        throw InputError(name + ": a temporary file in " + dir + ": " + std::strerror(errno));
    unlink(path.c_str());
    return descriptor;
}

void writeAll(int descriptor, const unsigned char *data, std::size_t size, const std::string &name) {
    while (size > 0) {
        const ssize_t count = write(descriptor, data, size);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0)
            throw InputError(name + ": the uncompressed text in " + temporaryDirectory() + ": " +
                             std::strerror(errno));
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

[[noreturn]] void throwNotGzip(const std::string &name, const std::string &what, std::size_t offset) {
    throw InputError(name + ": not valid gzip: " + what + " at compressed byte " + std::to_string(offset));
}

// zlib's state, ended however the inflation ends.
class Inflater {
public:
    Inflater() {
        // 16 + window bits: the gzip wrapper, its header and checksum.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream_); }
    // A copy would end the same zlib state twice.
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    z_stream &stream() { return stream_; }

private:
    // Zeroed, so zlib uses its default allocators and the first pass of the loop sees no input
    // left and feeds some.
    z_stream stream_{};
};

void inflateInto(int descriptor, std::string_view compressed, const std::string &name, uint64_t limit,
                 const std::function<void(std::size_t)> &consumed, std::size_t &size) {
    const auto *data = reinterpret_cast<const Bytef *>(compressed.data());
    Inflater inflater;
    z_stream &z = inflater.stream();
    std::vector<unsigned char> out(kChunk);
    std::size_t fed = 0;
    for (;;) {
        // New input is given only when the last chunk is used up. One chunk can fill the output
        // buffer many times, and those passes go on with the input already there.
        if (z.avail_in == 0 && fed < compressed.size()) {
            z.next_in = const_cast<Bytef *>(data + fed);
            z.avail_in = static_cast<uInt>(std::min(kChunk, compressed.size() - fed));
            fed += z.avail_in;
        }
        z.next_out = out.data();
        z.avail_out = kChunk;
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        const std::size_t produced = kChunk - z.avail_out;
        // Compared by subtraction so that no sum can overflow; size never passes limit, so the
        // difference cannot wrap. With limit 100 and size 90, 10 more bytes pass and 11 throw
        // before being written.
        if (produced > limit - size) throw InputError(name + ": " + kTooLargeForField);
        writeAll(descriptor, out.data(), produced, name);
        size += produced;
        // next_in points into the whole compressed text, so this offset counts across chunks and
        // members.
        const std::size_t offset = static_cast<std::size_t>(z.next_in - data);
        consumed(offset);
        if (status == Z_STREAM_END) {
            if (offset == compressed.size()) return;
            // gzip files may be members written one after the other.
            if (!isGzip(compressed.substr(offset)))
                throwNotGzip(name, "unexpected data after the compressed stream", offset);
            // The reset keeps next_in and avail_in, so the next member starts right where this one
            // ended. With members of 100 and 50 bytes, offset 100 leads here and offset 150
            // returns.
            inflateReset(&z);
        } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
            // Z_BUF_ERROR only means that no progress was possible. It is an error here once all
            // input has been fed and used without reaching the end of a stream.
            throwNotGzip(name, z.msg != nullptr ? z.msg : "invalid compressed data", offset);
        } else if (status == Z_BUF_ERROR && z.avail_in == 0 && fed == compressed.size()) {
            throwNotGzip(name, "the compressed data ends early", offset);
        }
    }
}

}  // namespace

bool isGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

InflatedFile inflateToTemporaryFile(std::string_view compressed, const std::string &name,
                                    uint64_t limit, const std::function<void(std::size_t)> &consumed) {
    const int descriptor = openTemporaryFile(name);
    std::size_t size = 0;
    try {
        inflateInto(descriptor, compressed, name, limit, consumed, size);
    } catch (...) {
        close(descriptor);
        throw;
    }
    // From here the caller owns the descriptor.
    return {descriptor, size};
}

}  // namespace dfe_convert
