#include "raw_mode.h"

#include <cstdio>
#include <string_view>

#include "result_names.h"

namespace dfe_convert {

int32_t runRawMode(const Options &options, const HostSession &session, const InputBytes &input,
                   Output &output) {
    Exchange exchange;
    exchange.*options.rawField->exchangeMember = std::string(input.bytes());
    ConvertedEntity converted(session.plugin());
    const int32_t result = session.convert(exchange, converted);
    if (converted.get() != nullptr) {
        const Buffer &field = converted.get()->*options.rawField->entityMember;
        if (field.data != nullptr)
            output.write(std::string_view(reinterpret_cast<const char *>(field.data), field.length));
    }
    output.finish();
    std::fprintf(stderr, "%s\n", describeResult(result).c_str());
    return result;
}

}  // namespace dfe_convert
