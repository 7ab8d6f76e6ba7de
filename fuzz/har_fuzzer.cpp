// Arbitrary bytes as a HAR file, through the whole conversion of dfe-convert:
// the outline scanner, the entry reader, both calls per entry and every
// output format, with the plug-in linked in; gzip input is inflated as the
// program does it. A file the reader refuses must be refused with one
// message; nothing else may escape. A file that decodes to a HAR is encoded
// back, and must come back byte for byte.
//
// Every input starts and joins the conversion's worker threads. Under the
// sanitizer runtime each thread ever started keeps about 200 bytes of its
// bookkeeping, so a long run's memory grows with the inputs run; replayed
// inputs keep nothing else, and the plug-in's own targets keep nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basics/errors.h"
#include "fuzz_support.h"
#include "pipeline/entry_run.h"
#include "writing/output_format.h"
#include "plugin/host_session.h"
#include "io/input_bytes.h"
#include "io/output_file.h"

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

// Answers whether the run converted the whole input; what it wrote goes
// to `written` when one is given.
bool convert(const InputBytes &input, const OutputFormat *format, Direction direction, unsigned jobs,
             std::string *written = nullptr) {
    HostSettings host;
    host.direction = direction;
    EntryRunSettings options;
    options.format = format;
    options.jobs = jobs;
    const HostSession session(kLinkedPlugin, host);
    const int descriptor = written != nullptr ? memfd_create("written", MFD_CLOEXEC) : nullDescriptor();
    FUZZ_CHECK(descriptor >= 0);
    bool converted = false;
    {
        Output output(descriptor, "output");
        try {
            runEntries(options, session, input, output);
            output.finish();
            converted = true;
        } catch (const InputError &error) {
            checkRefusal(error);
        }
    }
    if (written != nullptr) {
        written->assign(static_cast<std::size_t>(lseek(descriptor, 0, SEEK_END)), '\0');
        FUZZ_CHECK(pread(descriptor, written->data(), written->size(), 0) == static_cast<ssize_t>(written->size()));
        close(descriptor);
    }
    return converted;
}

// A recording decoded to a HAR and encoded back is the recording again. A
// file that holds this host's own marks is one it wrote, not a recording.
void checkFixedPoint(const InputBytes &input, unsigned jobs) {
    if (input.bytes().find("_urlencoding") != std::string_view::npos) return;
    std::string decoded, encoded;
    if (!convert(input, &kHarFormat, Direction::Decode, jobs, &decoded)) return;
    const InputBytes decodedInput(decoded, "fuzz.har", false);
    FUZZ_CHECK(convert(decodedInput, &kHarFormat, Direction::Encode, jobs, &encoded));
    FUZZ_CHECK(encoded == input.bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the format, the direction and the threads.
    const uint8_t selector = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    // Every format of the table: the low two bits and the high two pick it.
    const OutputFormat *format = kOutputFormats[((selector & 0x3) + 4 * (selector >> 6)) % kOutputFormatCount];
    try {
        // gzip that does not inflate is refused here.
        const InputBytes input(bytes, "fuzz.har", true);
        const unsigned jobs = selector & 0x8 ? 3 : 1;
        if (format == &kHarFormat && (selector & 0x4) == 0) checkFixedPoint(input, jobs);
        else convert(input, format, selector & 0x4 ? Direction::Encode : Direction::Decode, jobs);
    } catch (const InputError &error) {
        checkRefusal(error);
    }
    return 0;
}
