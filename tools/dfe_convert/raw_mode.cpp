/*
 * Lays the whole input over the one field the options name, converts it, writes the same field of
 * the output and describes the result on stderr.
 */
#include "raw_mode.h"

#include <cstdio>
#include <string_view>

#include "entity_input.h"
#include "result_names.h"

namespace dfe_convert {

int32_t runRawMode(const Options &options, const HostSession &session, const InputBytes &input,
                   Output &output) {
    // The field lies over the input's own bytes, which may be 4 GiB: no copy.
    Entity entity{};
    entity.*options.rawField->entityMember = bufferOver(input.bytes(), options.rawField->name);
    ConvertedEntity converted(session.plugin());
    const int32_t result = session.convert(entity, converted);
    // Without an output entity, or without data in the field, nothing is written, but the output
    // is still finished and the result printed.
    if (converted.get() != nullptr) {
        const Buffer &field = converted.get()->*options.rawField->entityMember;
        if (field.data != nullptr)
            output.write(viewOf(field));
    }
    output.finish();
    std::fprintf(stderr, "%s\n", describeResult(result).c_str());
    return result;
}

}  // namespace dfe_convert
