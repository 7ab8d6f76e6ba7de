// A tiny C++ host: the reporter is a C++ object, the plug-in is loaded by name.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "urlencoding_dfe.h"

namespace {

class FaultReporter : public ConversionReporter {
public:
    // Faults are ORed together over the calls, so main can compare the union with the conversion's
    // result.
    bool shouldReport(int32_t fieldResult) override {
        faults |= fieldResult & DFE_FAULT_MASK;
        return false;
    }
    int32_t faults = 0;
};

template <typename Function>
Function entryPoint(void *library, const char *name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    void *library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "cpp_host: %s\n", dlerror());
        return 1;
    }
    // decltype only takes the type from the header's declaration, so the host needs no link to the
    // plug-in.
    auto convertToFn = entryPoint<decltype(&convertTo)>(library, "convertTo");
    auto releaseFn = entryPoint<decltype(&release)>(library, "release");
    if (convertToFn == nullptr || releaseFn == nullptr) return 1;

    // Neither '=' nor a blank may stand alone in URL-encoded text, so the format check refuses
    // this.
    std::string search = "q=not encoded";
    Entity input{};
    input.searchPath.data = reinterpret_cast<uint8_t *>(search.data());
    input.searchPath.length = static_cast<uint32_t>(search.size());
    FaultReporter reporter;
    Entity *output = nullptr;
    int32_t result = convertToFn(&input, &output, nullptr, &reporter);
    // The bad search path gives the format fault and the zeroed fields the empty one. An output
    // entity is still expected, with no search path data in it.
    bool ok = result == (DFE_FAULT_INCORRECT_INPUT_FORMAT | DFE_FAULT_EMPTY_ENTITY_FIELD) &&
              reporter.faults == (DFE_FAULT_INCORRECT_INPUT_FORMAT | DFE_FAULT_EMPTY_ENTITY_FIELD) &&
              output->searchPath.data == nullptr;
    // Must precede dlclose(), since releaseFn points into the library.
    releaseFn(output);
    dlclose(library);
    if (!ok) std::fprintf(stderr, "cpp_host: unexpected result %d\n", result);
    return ok ? 0 : 1;
}
