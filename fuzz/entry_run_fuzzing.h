// What the fuzz targets over dfe-convert's inputs share: one input through
// a whole run in one format and direction, with the plug-in linked in; a
// refusal that must be one line naming the input.
#ifndef DFE_FUZZ_ENTRY_RUN_FUZZING_H
#define DFE_FUZZ_ENTRY_RUN_FUZZING_H

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basics/errors.h"
#include "fuzz_support.h"
#include "io/input_bytes.h"
#include "io/output_file.h"
#include "pipeline/entry_run.h"
#include "plugin/host_session.h"
#include "reading/input_format.h"
#include "writing/output_format.h"

namespace entry_run_fuzzing {

using namespace dfe_convert;

inline const EntryPoints kLinkedPlugin = {::perProcessInit, ::setLoggerCallback, ::setConfigurationDir,
                                          ::setExtensionSettings, ::convertTo,  ::convertFrom,
                                          ::release};

inline int nullDescriptor() {
    static const int descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return descriptor;
}

inline void checkRefusal(const InputError &error, std::string_view name) {
    const std::string_view message = error.what();
    FUZZ_CHECK(message.rfind(name, 0) == 0);
    FUZZ_CHECK(message.find('\n') == std::string_view::npos);
}

// The formats that write this input, in table order.
inline std::vector<const OutputFormat *> formatsOf(const InputFormat &input) {
    std::vector<const OutputFormat *> formats;
    for (std::size_t i = 0; i < kOutputFormatCount; ++i) {
        const char *only = kOutputFormats[i]->onlyInput;
        if (only == nullptr || std::string_view(only) == input.name) formats.push_back(kOutputFormats[i]);
    }
    return formats;
}

// Answers whether the run converted the whole input; what it wrote goes
// to `written` when one is given.
inline bool convert(const InputBytes &input, const InputFormat &reader, const OutputFormat *format,
                    Direction direction, unsigned jobs, std::string *written = nullptr) {
    HostSettings host;
    host.direction = direction;
    EntryRunSettings settings;
    settings.input = &reader;
    settings.format = format;
    settings.jobs = jobs;
    const HostSession session(kLinkedPlugin, host);
    const int descriptor = written != nullptr ? memfd_create("written", MFD_CLOEXEC) : nullDescriptor();
    FUZZ_CHECK(descriptor >= 0);
    bool converted = false;
    {
        Output output(descriptor, "output");
        try {
            runEntries(settings, session, input, output);
            output.finish();
            converted = true;
        } catch (const InputError &error) {
            checkRefusal(error, input.name());
        }
    }
    if (written != nullptr) {
        written->assign(static_cast<std::size_t>(lseek(descriptor, 0, SEEK_END)), '\0');
        FUZZ_CHECK(pread(descriptor, written->data(), written->size(), 0) == static_cast<ssize_t>(written->size()));
        close(descriptor);
    }
    return converted;
}

// An input decoded to `format` and encoded back is the input again. An
// input that holds this host's own `mark` is one it wrote, not a recording.
inline void checkFixedPoint(const InputBytes &input, const InputFormat &reader, const OutputFormat *format,
                            std::string_view mark, unsigned jobs) {
    if (input.bytes().find(mark) != std::string_view::npos) return;
    std::string decoded, encoded;
    if (!convert(input, reader, format, Direction::Decode, jobs, &decoded)) return;
    const InputBytes decodedInput(decoded, input.name(), false);
    FUZZ_CHECK(convert(decodedInput, reader, format, Direction::Encode, jobs, &encoded));
    FUZZ_CHECK(encoded == input.bytes());
}

}  // namespace entry_run_fuzzing

#endif
