// The text libcurl unescapes for a piece holding '+': each '+' written as
// "%20", into memory kept from one piece to the next.
#ifndef DFE_URLENCODING_PLUS_EXPANSION_H
#define DFE_URLENCODING_PLUS_EXPANSION_H

#include <cstddef>

namespace dfe {

class PlusExpansion {
public:
    PlusExpansion() = default;
    ~PlusExpansion();
    PlusExpansion(const PlusExpansion &) = delete;
    PlusExpansion &operator=(const PlusExpansion &) = delete;

    // text[0, *length) with every '+' as "%20": the text itself when it holds
    // none, else this object's memory, valid until the next call. *length
    // becomes the expanded length. Null when memory runs out.
    const char *expand(const char *text, size_t *length);

private:
    char *room(size_t bytes);

    // Short pieces, the common case, need no allocation at all.
    char inline_[4096];
    char *heap_ = nullptr;
    size_t heapBytes_ = 0;
};

}  // namespace dfe

#endif
