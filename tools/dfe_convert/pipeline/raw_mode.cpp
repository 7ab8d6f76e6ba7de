#include "pipeline/raw_mode.h"

#include <cstdio>

#include "basics/errors.h"
#include "contract/entity_fields.h"
#include "plugin/entity_input.h"
#include "plugin/result_names.h"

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

RawRun runRawMode(const Options &options, const HostSession &session, const InputBytes &input,
                  Output &output) {
    const std::string_view value = rawValueOf(input.bytes(), options.exact);
    if (value.size() > kLargestField) throw InputError(input.name() + ": " + kTooLargeForField);
    // The field lies over the input's own bytes, which may be 4 GiB: no copy.
    Entity entity{};
    entity.*options.rawField->entityMember = bufferOver(value, options.rawField->name);
    ConvertedEntity converted(session.plugin());
    const int32_t result = session.convert(entity, converted);
    if (converted.get() != nullptr) {
        const Buffer &field = converted.get()->*options.rawField->entityMember;
        if (field.data != nullptr)
            output.write(viewOf(field));
    }
    output.finish();
    std::fprintf(stderr, "%s\n", describeResult(result).c_str());
    const bool fieldConverted = value.empty() || (result & kindOf(options.rawField->entityMember)) != 0;
    return {result, fieldConverted};
}

}  // namespace dfe_convert
