// Where an exception thrown inside the extension becomes a result. Nothing
// thrown ever crosses an entry point, and one field's failure stays that
// field's: code below these guards is free to throw.
#ifndef DFE_COMMON_FAULT_GUARD_H
#define DFE_COMMON_FAULT_GUARD_H

#include <cstdint>
#include <new>

#include "urlencoding_dfe.h"

namespace dfe {

// An entry point answering a call result: no memory answers 32, anything
// else 4.
template <typename Body>
int32_t callResultOf(Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    } catch (...) {
        return DFE_FAULT_INTERNAL_ERROR;
    }
}

// The conversion of one Buffer: no memory answers 32, anything else (a
// format checker that could not be built, say) 16.
template <typename Body>
int32_t fieldResultOf(Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    } catch (...) {
        return DFE_FAULT_ENGINE_FAILED;
    }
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
