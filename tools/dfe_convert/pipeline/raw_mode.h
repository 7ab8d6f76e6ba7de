// raw mode: the bytes of a file or of stdin converted as one field.
#ifndef DFE_CONVERT_RAW_MODE_H
#define DFE_CONVERT_RAW_MODE_H

#include <cstdint>
#include <string_view>

#include "plugin/host_session.h"
#include "io/input_bytes.h"
#include "exchange/exchange.h"
#include "io/output_file.h"

namespace dfe_convert {

struct RawRun {
    int32_t result;
    // False when the input held bytes and the field did not convert.
    bool converted;
};

// The bytes that are the value: without one trailing line feed (LF or CR LF),
// which is what `echo` and editors add, unless `exact`.
std::string_view rawValueOf(std::string_view input, bool exact);

// The most bytes raw mode reads: a field's worth, and the line feed.
uint64_t rawInputLimit(bool exact);

// Converts the value as `field`.
RawRun runRawMode(const BufferField &field, bool exact, const HostSession &session, const InputBytes &input,
                  Output &output);

}  // namespace dfe_convert

#endif
