/*
 * Holds an input as one contiguous block with kInputPadding readable zero bytes after it, either
 * mapped from a file or in heap memory. A constructor fills the block first, and
 * gunzipIfCompressed may then replace it with the inflated text. mapped_ records which kind data_
 * is, and release and forget both depend on it.
 */
#include "io/input_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "basics/errors.h"
#include "io/gzip_input.h"

namespace dfe_convert {
namespace {

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

[[noreturn]] void throwSystemError(const std::string &name) {
    throw InputError(name + ": " + std::strerror(errno));
}

[[noreturn]] void throwTooLarge(const std::string &name) {
    throw InputError(name + ": " + kTooLargeForField);
}

}  // namespace

std::string displayName(const std::string &path) { return path == "-" ? "stdin" : path; }

InputBytes::InputBytes(const std::string &path, uint64_t limit, bool gunzip) : name_(displayName(path)) {
    const bool isStdin = path == "-";
    const int descriptor = isStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throwSystemError(name_);
    try {
        struct stat status;
        if (fstat(descriptor, &status) != 0) throwSystemError(name_);
        if (S_ISDIR(status.st_mode)) {
            // Opening a directory for reading succeeds, so the error is set by hand for
            // throwSystemError, which reads errno.
            errno = EISDIR;
            throwSystemError(name_);
        }
        // An empty file cannot be mapped, and some files, such as those in /proc, report size 0
        // yet have content; both are read instead.
        if (S_ISREG(status.st_mode) && status.st_size > 0) {
            if (static_cast<uint64_t>(status.st_size) > limit) throwTooLarge(name_);
            map(descriptor, static_cast<std::size_t>(status.st_size));
        } else {
            read(descriptor, limit);
        }
    } catch (...) {
        if (!isStdin) close(descriptor);
        throw;
    }
    // A mapping stays valid after its descriptor is closed.
    if (!isStdin) close(descriptor);
    if (gunzip) gunzipIfCompressed();
}

InputBytes::InputBytes(std::string_view bytes, std::string name, bool gunzip) : name_(std::move(name)) {
    allocate(bytes.size());
    std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
    std::memset(data_ + size_, 0, kInputPadding);
    if (gunzip) gunzipIfCompressed();
}

// The compressed bytes give way to the uncompressed text, mapped from the
// temporary file it was inflated into.
// A constructor that throws has no destructor run: what it holds is given
// back here.
void InputBytes::gunzipIfCompressed() {
    if (!isGzip(bytes())) return;
    InflatedFile text;
    // The compressed bytes inflated so far are let go as it goes, each page once.
    std::size_t forgotten = 0;
    const auto forgetInflated = [this, &forgotten](std::size_t done) {
        forget(forgotten, done);
        // Rounded down to a page, since the page holding `done` is still in use. With 4096-byte
        // pages, done = 10000 lets go of bytes 0 to 8191, and the next call starts at 8192.
        forgotten = std::max(forgotten, done / pageSize() * pageSize());
    };
    try {
        text = inflateToTemporaryFile(bytes(), name_, kLargestField, forgetInflated);
    } catch (...) {
        release();
        throw;
    }
    // Only now, as the inflation was reading these bytes; and before map or allocate, which set or
    // reuse data_.
    release();
    try {
        if (text.size > 0) {
            map(text.descriptor, text.size);
        } else {
            allocate(0);
            std::memset(data_, 0, kInputPadding);
        }
    } catch (...) {
        close(text.descriptor);
        release();
        throw;
    }
    close(text.descriptor);
}

// Leaves an empty object behind, so a second call only frees a null pointer, which does nothing.
void InputBytes::release() {
    if (mapped_) munmap(data_, reserved_);
    else std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

// The capacity leaves out the padding, which is added here. If realloc fails, data_ still owns the
// old block.
void InputBytes::allocate(std::size_t capacity) {
    char *grown = static_cast<char *>(std::realloc(data_, capacity + kInputPadding));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
}

InputBytes::~InputBytes() { release(); }

// The file is mapped over a zeroed anonymous mapping one page longer, so the
// padding after its last byte is always readable.
void InputBytes::map(int descriptor, std::size_t size) {
    // For 5000 bytes, 4096-byte pages and padding of at most a page, this reserves 8192 + 4096 =
    // 12288 bytes. A file that exactly fills its pages has no spare bytes of its own, hence the
    // separate room for padding.
    reserved_ = roundUp(size, pageSize()) + roundUp(kInputPadding, pageSize());
    void *area = mmap(nullptr, reserved_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throwSystemError(name_);
    // MAP_FIXED replaces whatever is mapped at the address, which here is only the area just
    // reserved. The kernel zero-fills the rest of the file's last page.
    if (mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, descriptor, 0) == MAP_FAILED) {
        munmap(area, reserved_);
        throwSystemError(name_);
    }
    data_ = static_cast<char *>(area);
    size_ = size;
    mapped_ = true;
    madvise(data_, size_, MADV_SEQUENTIAL);
}

void InputBytes::read(int descriptor, uint64_t limit) {
    std::size_t capacity = 1 << 16;
    allocate(capacity);
    for (;;) {
        if (capacity - size_ < (1 << 16)) {
            capacity *= 2;
            allocate(capacity);
        }
        // Never asks for more than one byte past the limit.
        std::size_t want = capacity - size_;
        // The extra byte tells an input at the limit from a longer one: with limit 10, an eleventh
        // byte throws, while exactly 10 bytes end normally. size_ is at most limit here, so want
        // is never 0, which would look like the end of input. UINT64_MAX is left out because
        // adding 1 would wrap to 0.
        if (limit != UINT64_MAX && want > limit + 1 - size_) want = limit + 1 - size_;
        const ssize_t count = ::read(descriptor, data_ + size_, want);
        if (count == 0) break;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwSystemError(name_);
        size_ += static_cast<std::size_t>(count);
        if (size_ > limit) throwTooLarge(name_);
    }
    std::memset(data_ + size_, 0, kInputPadding);
}

void InputBytes::forget(std::size_t begin, std::size_t end) const {
    // Heap memory must be left alone: MADV_DONTNEED would turn its bytes to zeros, with no file to
    // read them back from.
    if (!mapped_) return;
    const std::size_t page = pageSize();
    const std::size_t first = roundUp(begin, page);
    const std::size_t last = end / page * page;
    // Only pages wholly inside the range go, as neighbouring bytes share the outer ones. A range
    // within one page can give last below first, so the comparison also keeps the subtraction from
    // wrapping.
    if (last > first) madvise(data_ + first, last - first, MADV_DONTNEED);
}

}  // namespace dfe_convert
