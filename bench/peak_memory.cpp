// Peak memory of encoding a 64 MiB binary body through convertFrom, against
// the input plus the output that any encoder must hold at the end. Prints one
// JSON line on stdout and a readable line on stderr.
//
// The peak is the process's high-water mark (VmHWM) less what it held before
// the input was made; making the input needs no more than the input itself,
// so the mark is set by the encode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_inputs.h"
#include "entity_calls.h"

namespace {

constexpr size_t kInputBytes = 64u << 20;

// A "VmXXX:  1234 kB" line of /proc/self/status, in bytes.
size_t statusBytes(const char *field) {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    size_t kib = 0;
    const size_t fieldLength = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':') {
            kib = std::strtoull(line + fieldLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib * 1024;
}

}  // namespace

int main() {
    const size_t before = statusBytes("VmRSS");
    const std::string input = bench::makeInput(bench::InputKind::Binary, kInputBytes);

    Entity in{};
    in.requestBody = bench::bufferOf(input);
    Entity *out = nullptr;
    const int32_t result = convertFrom(&in, &out, nullptr, nullptr);
    const size_t outputBytes = out != nullptr ? out->requestBody.length + 1u : 0;
    const size_t peak = statusBytes("VmHWM");
    release(out);

    if (result != (DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD) || peak == 0) {
        std::fprintf(stderr, "the encode failed (result %d) or VmHWM is unreadable\n", result);
        return 1;
    }
    const size_t needed = kInputBytes + outputBytes;
    const double ratio = static_cast<double>(peak - before) / static_cast<double>(needed);
    std::printf("{\"input_bytes\": %zu, \"output_bytes\": %zu, \"baseline_bytes\": %zu, "
                "\"peak_bytes\": %zu, \"ratio\": %.4f}\n",
                kInputBytes, outputBytes, before, peak - before, ratio);
    std::fprintf(stderr,
                 "peak memory of a 64 MiB binary encode: %.1f MiB for %.1f MiB of input + output "
                 "= %.3fx\n",
                 (peak - before) / 1048576.0, needed / 1048576.0, ratio);
    return 0;
}
