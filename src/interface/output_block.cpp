#include "interface/output_block.h"

#include <cstdlib>
#include <cstring>

#include "contract/entity_fields.h"

namespace dfe {
namespace {

static_assert(sizeof(BlockTrailer) % alignof(ConvertedPair) == 0,
              "the parts after the trailer stay aligned");

bool anyFieldSet(const Entity *e) {
    for (const EntityField &f : kEntityLists)
        if (e->*f.list != nullptr) return true;
    for (const EntityField &f : kEntityBuffers)
        if ((e->*f.buffer).data != nullptr) return true;
    return false;
}

// Frees what lies outside the block [start, start + bytes).
class ApartFreer {
public:
    ApartFreer(const Entity *entity, size_t bytes)
        : start_(reinterpret_cast<uintptr_t>(entity)), bytes_(bytes) {}

    void free(void *part) const {
        // One unsigned comparison checks both ends. With start 1000 and 500 bytes, 1499 gives 499
        // and is kept, 1500 gives 500 and is freed, and 900 wraps to a huge value and is freed.
        if (reinterpret_cast<uintptr_t>(part) - start_ >= bytes_) std::free(part);
    }
    void freeBuffer(Buffer *buffer) const {
        free(buffer->data);
        buffer->data = nullptr;
        buffer->length = 0;
    }
    void freeList(PairList *list) const {
        if (*list == nullptr) return;
        // The array ends at its null element. Each pair's buffers go before the pair, and the
        // array last, since each is reached through the next.
        for (NameValuePair **element = *list; *element != nullptr; ++element) {
            freeBuffer(&(*element)->name);
            freeBuffer(&(*element)->value);
            free(*element);
        }
        free(*list);
        *list = nullptr;
    }

private:
    uintptr_t start_;
    size_t bytes_;
};

using Bytes16 = unsigned char __attribute__((vector_size(16)));
static_assert(sizeof(Entity) == 8 * sizeof(Bytes16));

// Eight 16-byte stores, written out: GCC makes a memset of 128 bytes (or a
// loop of these stores) a rep stosq, whose start-up costs more than they do.
void zeroEntity(uint8_t *at) {
    const Bytes16 zero = {};
    std::memcpy(at, &zero, 16), std::memcpy(at + 16, &zero, 16);
    std::memcpy(at + 32, &zero, 16), std::memcpy(at + 48, &zero, 16);
    std::memcpy(at + 64, &zero, 16), std::memcpy(at + 80, &zero, 16);
    std::memcpy(at + 96, &zero, 16), std::memcpy(at + 112, &zero, 16);
}

}  // namespace

OutputBlock OutputBlock::allocate(size_t recordBytes, size_t convertedBytes) {
    OutputBlock block;
    const size_t bytes = kBlockHeaderBytes + recordBytes + convertedBytes;
    auto *start = static_cast<uint8_t *>(std::malloc(bytes));
    if (start == nullptr) return block;
    block.entity_ = reinterpret_cast<Entity *>(start);
    zeroEntity(start);
    *block.trailer() = BlockTrailer{bytes, 0};
    block.nextRecord_ = start + kBlockHeaderBytes;
    block.nextByte_ = block.nextRecord_ + recordBytes;
    return block;
}

void releaseEntity(Entity *entity) {
    if (entity == nullptr) return;
    // A zeroed Entity may be a record alone, with no trailer to read.
    if (anyFieldSet(entity)) {
        const BlockTrailer *trailer = reinterpret_cast<const BlockTrailer *>(entity + 1);
        // With a count of 0 every part lies inside the block, so the walk over the fields is
        // skipped.
        if (trailer->ownBlocks != 0) {
            const ApartFreer freer(entity, trailer->bytes);
            for (const EntityField &f : kEntityLists) freer.freeList(&(entity->*f.list));
            for (const EntityField &f : kEntityBuffers) freer.freeBuffer(&(entity->*f.buffer));
        }
    }
    // The Entity is the block's first byte, so this frees the records and bytes too and has to
    // come after the walk that reads them.
    std::free(entity);
}

}  // namespace dfe
