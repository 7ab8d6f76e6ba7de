/*
 * Stands in front of the C library's allocator: each replacement function makes sure the real ones
 * are looked up, asks injectFailure whether this request must fail, and otherwise passes it on.
 * The operators new and delete go through the same malloc and free, so one request count and one
 * live count cover both. Tests drive this through arm and disarm, or failNext and taken, which set
 * and read the shared atomics.
 */
#include "support/alloc_failure.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using MallocFunction = void *(*)(size_t);
using CallocFunction = void *(*)(size_t, size_t);
using ReallocFunction = void *(*)(void *, size_t);
using FreeFunction = void (*)(void *);

// The allocator beneath this one: the C library's, or a sanitizer's.
MallocFunction nextMalloc;
CallocFunction nextCalloc;
ReallocFunction nextRealloc;
FreeFunction nextFree;

// dlsym may allocate while the functions above are being looked up; those
// few blocks come from here and are never given back.
alignas(std::max_align_t) char bootstrap[64 * 1024];
std::atomic<size_t> bootstrapUsed{0};
std::atomic<bool> resolving{false};

std::atomic<bool> armed{false};
std::atomic<size_t> asked{0};
std::atomic<size_t> failAt{0};
std::atomic<long> live{0};

void *bootstrapBlock(size_t size) {
    // Rounds up to a multiple of the alignment, so the next block starts aligned too: with an
    // alignment of 16, a request for 20 bytes takes 32.
    size = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    size_t at = bootstrapUsed.fetch_add(size);
    return at + size <= sizeof bootstrap ? bootstrap + at : nullptr;
}

bool isBootstrap(const void *block) {
    auto *p = static_cast<const char *>(block);
    return p >= bootstrap && p < bootstrap + sizeof bootstrap;
}

template <typename Function>
Function next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void resolve() {
    resolving = true;
    nextCalloc = next<CallocFunction>("calloc");
    nextRealloc = next<ReallocFunction>("realloc");
    nextFree = next<FreeFunction>("free");
    // malloc is looked up last because ready takes a non-null nextMalloc to mean that the other
    // three are set as well.
    nextMalloc = next<MallocFunction>("malloc");
    resolving = false;
}

bool ready() {
    if (nextMalloc != nullptr) return true;
    // A request that arrives from within dlsym ends here; calling resolve again would recurse
    // without end.
    if (resolving) return false;
    resolve();
    return true;
}

bool injectFailure() {
    if (!armed.load(std::memory_order_relaxed)) return false;
    // Each request made while armed is counted, the failing one included. The test is for
    // equality, so after arm(3) the third request fails and the fourth, counted as 4, goes
    // through.
    if (++asked != failAt.load(std::memory_order_relaxed)) return false;
    errno = ENOMEM;
    return true;
}

void *counted(void *block) {
    if (block != nullptr) ++live;
    return block;
}

}  // namespace

namespace alloc_failure {

void arm(size_t n) {
    asked = 0;
    failAt = n;
    armed = true;
}

size_t disarm() {
    armed = false;
    return asked;
}

long liveBlocks() { return live; }

void failNext() { arm(1); }

bool taken() { return disarm() >= 1; }

}  // namespace alloc_failure

extern "C" void *malloc(size_t size) {
    if (!ready()) return bootstrapBlock(size);
    if (injectFailure()) return nullptr;
    return counted(nextMalloc(size));
}

extern "C" void *calloc(size_t count, size_t size) {
    if (!ready()) {
        // The product is formed here, so a wrap must be caught first; otherwise a huge request
        // would get a small block.
        if (size != 0 && count > SIZE_MAX / size) return nullptr;
        return bootstrapBlock(count * size);  // static, so already zero
    }
    if (injectFailure()) return nullptr;
    return counted(nextCalloc(count, size));
}

extern "C" void *realloc(void *block, size_t size) {
    if (block == nullptr) return malloc(size);
    if (!ready() || isBootstrap(block)) {
        // A bootstrap block is unknown to the real allocator, so it is copied to a new block
        // instead of being passed on.
        void *moved = malloc(size);
        if (moved == nullptr) return nullptr;
        // A bootstrap block's size is not recorded; the copy may run past its end but stops at the
        // end of the array.
        size_t room = isBootstrap(block)
                          ? static_cast<size_t>(bootstrap + sizeof bootstrap - static_cast<char *>(block))
                          : size;
        std::memcpy(moved, block, size < room ? size : room);
        return moved;
    }
    if (size == 0) {  // frees the block, as the C library does
        --live;
        return nextRealloc(block, 0);
    }
    if (injectFailure()) return nullptr;  // the block stays as it was
    // One block goes in and one comes out, so the live count stays; a null answer leaves the old
    // block allocated, which the count still shows.
    return nextRealloc(block, size);
}

extern "C" void free(void *block) {
    if (block == nullptr || isBootstrap(block)) return;
    --live;
    nextFree(block);
}

// operator new over malloc, so one count covers both and delete matches.
namespace {
void *newBlock(size_t size) {
    // A size of zero asks for one byte, because malloc(0) may answer null and that would be thrown
    // as a failure.
    void *block = malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
}  // namespace

void *operator new(size_t size) { return newBlock(size); }
void *operator new[](size_t size) { return newBlock(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void operator delete(void *block) noexcept { free(block); }
void operator delete[](void *block) noexcept { free(block); }
void operator delete(void *block, size_t) noexcept { free(block); }
void operator delete[](void *block, size_t) noexcept { free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { free(block); }
