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

// Hands out the parts of a block: after the Entity and its trailer the
// records (list arrays and pair records, which need pointer alignment), then
// the converted bytes, each from its own cursor.
class OutputBlock {
public:
    // A block with room for the records and the bytes, whose Entity is
    // zeroed; invalid when memory runs out.
    static OutputBlock allocate(size_t recordBytes, size_t convertedBytes);

    Entity *entity() const { return entity_; }
    bool valid() const { return entity_ != nullptr; }

    // Parts taken in turn; the caller sized the block for all of them.
    void *takeRecords(size_t bytes) {
        void *part = nextRecord_;
        nextRecord_ += bytes;
        return part;
    }
    uint8_t *takeBytes(size_t bytes) {
        uint8_t *part = nextByte_;
        nextByte_ += bytes;
        return part;
    }

    // How many outputs live apart from the block.
    void countOwnBlocks(size_t count) { trailer()->ownBlocks = count; }

private:
    BlockTrailer *trailer() const { return reinterpret_cast<BlockTrailer *>(entity_ + 1); }

    Entity *entity_ = nullptr;
    uint8_t *nextRecord_ = nullptr;
    uint8_t *nextByte_ = nullptr;
};

// Bytes every block starts with.
constexpr size_t kBlockHeaderBytes = sizeof(Entity) + sizeof(BlockTrailer);

// Frees an output Entity and everything it holds.
void releaseEntity(Entity *entity);

}  // namespace dfe

#endif
