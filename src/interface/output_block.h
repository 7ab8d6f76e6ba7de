// The memory of an output Entity: one block holding the Entity record, the
// list arrays, the pair records and the converted bytes, so that a
// conversion allocates once and release frees once. A field may still own a
// block of its own (a very large output, or when the one block could not be
// had); release frees exactly those apart.
#ifndef DFE_INTERFACE_OUTPUT_BLOCK_H
#define DFE_INTERFACE_OUTPUT_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "urlencoding_dfe.h"

namespace dfe {

// Placed right after the Entity record. Read only when some field of the
// Entity is set, so a zeroed Entity alone stays a valid result.
struct BlockTrailer {
    size_t bytes;      // the whole block, Entity record included
    size_t ownBlocks;  // outputs allocated apart from the block
};

// Takes the parts of a block from its start, in the order they are laid out.
class OutputBlock {
public:
    // A block of `bytes` (at least the Entity and its trailer) whose Entity
    // is zeroed; null when memory runs out.
    static OutputBlock allocate(size_t bytes);

    Entity *entity() const { return entity_; }
    bool valid() const { return entity_ != nullptr; }

    // Parts taken in turn; the caller sized the block for all of them.
    void *take(size_t bytes) {
        void *part = next_;
        next_ += bytes;
        return part;
    }

    // Counts an output that lives apart from the block.
    void ownBlockHandedOut() { ++trailer()->ownBlocks; }

private:
    BlockTrailer *trailer() const { return reinterpret_cast<BlockTrailer *>(entity_ + 1); }

    Entity *entity_ = nullptr;
    uint8_t *next_ = nullptr;
};

// Bytes every block starts with.
constexpr size_t kBlockHeaderBytes = sizeof(Entity) + sizeof(BlockTrailer);

// Frees an output Entity and everything it holds.
void releaseEntity(Entity *entity);

}  // namespace dfe

#endif
