/*
 * Replaces the global operator new with one over malloc that, once armed, throws std::bad_alloc
 * for a single request; failNext arms it, and taken disarms it and hands back the fired flag,
 * clearing it.
 */
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocation {
namespace {
std::atomic<bool> armed{false};
std::atomic<bool> fired{false};
}  // namespace

void failNext() {
    fired = false;
    armed = true;
}

bool taken() {
    armed = false;
    return fired.exchange(false);
}

}  // namespace failing_allocation

void *operator new(std::size_t size) {
    // The exchange tests and disarms in one step, so two threads cannot both take the failure.
    if (failing_allocation::armed.exchange(false)) {
        failing_allocation::fired = true;
        throw std::bad_alloc();
    }
    // malloc(0) may answer null, which would pass for a failure here.
    if (void *block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
