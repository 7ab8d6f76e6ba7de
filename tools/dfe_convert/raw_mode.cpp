#include "raw_mode.h"

#include <cstdio>

#include "file_input.h"
#include "host_session.h"
#include "result_names.h"

namespace dfe_convert {

bool runRawMode(const Options &options) {
    Exchange exchange;
    exchange.*options.rawField->exchangeMember = readAllBytes(options.inputPath);
    HostSession session(options);
    ConvertedEntity output(session.plugin());
    const int32_t result = session.convert(exchange, output);
    const Buffer &converted = output.get()->*options.rawField->entityMember;
    if (converted.data != nullptr) std::fwrite(converted.data, 1, converted.length, stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", describeResult(result).c_str());
    return carriesFault(result);
}

}  // namespace dfe_convert
