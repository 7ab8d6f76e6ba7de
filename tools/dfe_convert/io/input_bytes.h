// The bytes of an input file or of stdin, held for a parser that may read a
// little past their end: a regular file is mapped, anything else is read.
// On request, a gzip-compressed input is held as its uncompressed text.
#ifndef DFE_CONVERT_INPUT_BYTES_H
#define DFE_CONVERT_INPUT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basics/limits.h"

namespace dfe_convert {

class InputBytes {
public:
    // "-" is stdin. Throws InputError naming the file. With `limit`, stops
    // reading as soon as the input passes it and throws. With `gunzip`, an
    // input that starts as gzip does is inflated; its text holds at most
    // kLargestField bytes.
    explicit InputBytes(const std::string &path, uint64_t limit = UINT64_MAX, bool gunzip = false);
    // A copy of bytes already in memory, under `name`.
    InputBytes(std::string_view bytes, std::string name, bool gunzip = false);
    ~InputBytes();
    InputBytes(const InputBytes &) = delete;
    InputBytes &operator=(const InputBytes &) = delete;

    std::string_view bytes() const { return {data_, size_}; }
    const std::string &name() const { return name_; }

    // Gives back the memory of bytes [begin, end) that will not be read
    // again; a mapped file reads them back from the file if they are.
    void forget(std::size_t begin, std::size_t end) const;

private:
    void map(int descriptor, std::size_t size);
    void read(int descriptor, uint64_t limit);
    void allocate(std::size_t capacity);
    void gunzipIfCompressed();
    void release();

    std::string name_;
    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t reserved_ = 0;  // bytes of the mapping, padding included
    bool mapped_ = false;
};

// The name a message uses for `path`.
std::string displayName(const std::string &path);

}  // namespace dfe_convert

#endif
