// Makes the n-th allocation of a stretch of code fail. The program that
// links alloc_failure.cpp (the dfe_alloc_failure target) replaces malloc,
// calloc, realloc, free and the global operator new and delete for every
// library it loads, so the plug-in, libcurl, the INI reader and the C++
// runtime all see the failure.
#ifndef DFE_TESTS_SUPPORT_ALLOC_FAILURE_H
#define DFE_TESTS_SUPPORT_ALLOC_FAILURE_H

#include <cstddef>

namespace alloc_failure {

// From now on allocations are counted, and the failAt-th one (from 1) fails
// as if memory had run out; 0 fails none.
void arm(size_t failAt);
// Stops counting; answers how many allocations were asked for while armed.
size_t disarm();
// Blocks allocated through the replaced functions and not yet freed.
long liveBlocks();

// The next allocation fails, the ones after it succeed again.
void failNext();
// Disarms; answers whether the failure asked for by failNext was taken.
bool taken();

}  // namespace alloc_failure

#endif
