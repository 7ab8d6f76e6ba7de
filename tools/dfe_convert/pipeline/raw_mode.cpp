#include "pipeline/raw_mode.h"

#include <cstdio>

#include "basics/errors.h"
#include "contract/entity_fields.h"
#include "plugin/entity_input.h"
#include "basics/result_names.h"

namespace dfe_convert {
namespace {

int32_t kindOf(Buffer Entity::*member) {
    for (const dfe::EntityField &field : dfe::kEntityFields)
        if (field.buffer == member) return field.kind;
    return 0;
}

}  // namespace

std::string_view rawValueOf(std::string_view input, bool exact) {
    if (exact || input.empty() || input.back() != '\n') return input;
    input.remove_suffix(1);
    if (!input.empty() && input.back() == '\r') input.remove_suffix(1);
    return input;
}

uint64_t rawInputLimit(bool exact) { return exact ? kLargestField : kLargestField + 2; }

RawRun runRawMode(const BufferField &field, bool exact, const HostSession &session, const InputBytes &input,
                  Output &output) {
    const std::string_view value = rawValueOf(input.bytes(), exact);
    if (value.size() > kLargestField) throw InputError(input.name() + ": " + kTooLargeForField);
    // The field lies over the input's own bytes, which may be 4 GiB: no copy.
    Entity entity{};
    entity.*field.entityMember = bufferOver(value, field.name);
    ConvertedEntity converted(session.plugin());
    const int32_t result = session.convert(entity, converted);
    if (converted.get() != nullptr) {
        const Buffer &bytes = converted.get()->*field.entityMember;
        if (bytes.data != nullptr) output.write(viewOf(bytes));
    }
    output.finish();
    std::fprintf(stderr, "%s\n", describeResult(result).c_str());
    const bool fieldConverted = value.empty() || (result & kindOf(field.entityMember)) != 0;
    return {result, fieldConverted};
}

}  // namespace dfe_convert
