#include "urlencoding/plus_expansion.h"

#include <cstdlib>
#include <cstring>

namespace dfe {

PlusExpansion::~PlusExpansion() { std::free(heap_); }

char *PlusExpansion::room(size_t bytes) {
    if (bytes <= sizeof inline_) return inline_;
    if (bytes <= heapBytes_) return heap_;
    std::free(heap_);
    heap_ = static_cast<char *>(std::malloc(bytes));
    heapBytes_ = heap_ != nullptr ? bytes : 0;
    return heap_;
}

const char *PlusExpansion::expand(const char *text, size_t *length) {
    const size_t n = *length;
    const char *plus = static_cast<const char *>(std::memchr(text, '+', n));
    if (plus == nullptr) return text;
    char *out = room(3 * n);  // every byte a '+' at worst
    if (out == nullptr) return nullptr;
    size_t written = 0, from = 0;
    // Runs between pluses are copied whole: memchr and memcpy go many bytes
    // a step where a byte loop would go one.
    while (plus != nullptr) {
        const size_t at = static_cast<size_t>(plus - text);
        std::memcpy(out + written, text + from, at - from);
        written += at - from;
        std::memcpy(out + written, "%20", 3);
        written += 3;
        from = at + 1;
        plus = static_cast<const char *>(std::memchr(text + from, '+', n - from));
    }
    std::memcpy(out + written, text + from, n - from);
    *length = written + n - from;
    return out;
}

}  // namespace dfe
