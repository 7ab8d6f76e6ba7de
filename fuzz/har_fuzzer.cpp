// Arbitrary bytes as a HAR file, through the whole conversion of dfe-convert:
// the outline scanner, the entry reader, both calls per entry and every
// output format, with the plug-in linked in; gzip input is inflated as the
// program does it. A file the reader refuses must be refused with one
// message; nothing else may escape.
//
// Every input starts and joins the conversion's worker threads. Under the
// sanitizer runtime each thread ever started keeps about 200 bytes of its
// bookkeeping, so a long run's memory grows with the inputs run; replayed
// inputs keep nothing else, and the plug-in's own targets keep nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/errors.h"
#include "fuzz_support.h"
#include "cli/har_mode.h"
#include "plugin/host_session.h"
#include "cli/input_bytes.h"
#include "cli/options.h"
#include "cli/output_file.h"

using namespace dfe_convert;

namespace {

const EntryPoints kLinkedPlugin = {::perProcessInit, ::setLoggerCallback, ::setConfigurationDir,
                                   ::setExtensionSettings, ::convertTo, ::convertFrom, ::release};

int nullDescriptor() {
    static const int descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return descriptor;
}

// A refusal is one line naming the file.
void checkRefusal(const InputError &error) {
    const std::string_view message = error.what();
    FUZZ_CHECK(message.rfind("fuzz.har", 0) == 0);
    FUZZ_CHECK(message.find('\n') == std::string_view::npos);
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
        checkRefusal(error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the format, the direction and the threads.
    const uint8_t selector = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    const Format kFormats[] = {Format::Report, Format::Har, Format::Jsonl, Format::Html};
    const Format format = kFormats[selector % 4];
    try {
        // gzip that does not inflate is refused here.
        const InputBytes input(bytes, "fuzz.har", true);
        convert(input, format, selector & 0x4 ? Direction::Encode : Direction::Decode, selector & 0x8 ? 3 : 1);
    } catch (const InputError &error) {
        checkRefusal(error);
    }
    return 0;
}
