// Where an exception thrown inside the extension becomes a result. Nothing
// thrown ever crosses an entry point, and one field's failure stays that
// field's: code below these guards is free to throw.
#ifndef DFE_COMMON_FAULT_GUARD_H
#define DFE_COMMON_FAULT_GUARD_H

#include <cstdint>
#include <new>

#include "urlencoding_dfe.h"

namespace dfe {

// Runs body: running out of memory answers 32, any other exception
// `otherwise`. Always inlined: -O2 keeps it out of line, a call more around
// every field.
template <typename Body>
__attribute__((always_inline)) inline int32_t resultOrFault(int32_t otherwise, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    } catch (...) {
        return otherwise;
    }
}

// An entry point answering a call result: 32, or 4 for anything else.
template <typename Body>
__attribute__((always_inline)) inline int32_t callResultOf(Body &&body) noexcept {
    return resultOrFault(DFE_FAULT_INTERNAL_ERROR, body);
}

// The conversion of one Buffer: 32, or 16 for anything else (a format
// checker that could not be built, say).
template <typename Body>
__attribute__((always_inline)) inline int32_t fieldResultOf(Body &&body) noexcept {
    return resultOrFault(DFE_FAULT_ENGINE_FAILED, body);
}

// A step whose failure changes nothing the host sees: an entry point that
// answers nothing, or a call into the host's own code (its logger, its
// reporter), whose exceptions are not ours to pass back through it.
template <typename Body>
void ignoringExceptions(Body &&body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace dfe

#endif
