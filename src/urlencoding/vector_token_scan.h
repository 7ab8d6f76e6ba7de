// The format check 32 bytes at a time, where the processor has AVX2.
#ifndef DFE_URLENCODING_VECTOR_TOKEN_SCAN_H
#define DFE_URLENCODING_VECTOR_TOKEN_SCAN_H

#include <cstddef>

namespace dfe {

// Counts carried from one part of a scan to the next.
struct ScanProgress {
    size_t escapes;           // '%HH' tokens so far
    size_t firstNul;          // offset of the first '%00', or the text's length
    size_t escapesBeforeNul;  // '%HH' tokens before it
    bool hasPlus;
};

// Whether this processor can run scanVector.
bool vectorScanAvailable();

// The token walk's answer for p[0, n), with its counts added to *progress.
bool scanVector(const unsigned char *p, size_t n, ScanProgress *progress);

}  // namespace dfe

#endif
