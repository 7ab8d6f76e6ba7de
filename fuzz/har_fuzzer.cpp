// Arbitrary bytes as a HAR file, through the whole conversion of dfe-convert:
// the outline scanner, the entry reader, both calls per entry and every
// output format, with the plug-in linked in. A file the reader refuses must
// be refused with one message; nothing else may escape.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "errors.h"
#include "fuzz_support.h"
#include "har_mode.h"
#include "host_session.h"
#include "input_bytes.h"
#include "options.h"
#include "output_file.h"

using namespace dfe_convert;

namespace {

const EntryPoints kLinkedPlugin = {::perProcessInit, ::setLoggerCallback, ::setConfigurationDir,
                                   ::setExtensionSettings, ::convertTo, ::convertFrom, ::release};

int nullDescriptor() {
    static const int descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return descriptor;
}

void convert(const InputBytes &input, Format format, Direction direction, unsigned jobs) {
    Options options;
    options.mode = Mode::Har;
    options.format = format;
    options.direction = direction;
    options.jobs = jobs;
    const HostSession session(kLinkedPlugin, options);
    Output output(nullDescriptor(), "output");
    try {
        runHarMode(options, session, input, output);
        output.finish();
    } catch (const InputError &error) {
        const std::string_view message = error.what();
        FUZZ_CHECK(message.rfind("fuzz.har", 0) == 0);
        FUZZ_CHECK(message.find('\n') == std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the format, the direction and the threads.
    const uint8_t selector = data[0];
    const InputBytes input(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1), "fuzz.har");
    const Format format = selector % 3 == 0 ? Format::Report : selector % 3 == 1 ? Format::Har : Format::Jsonl;
    convert(input, format, selector & 0x4 ? Direction::Encode : Direction::Decode, selector & 0x8 ? 3 : 1);
    return 0;
}
