// Loading, using and unloading the plug-in over and over, as a long-running
// host that reloads its extensions does: every cycle must give back all it
// took. Run under valgrind too (with fewer cycles, DFE_UNLOAD_CYCLES).
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/entity_builder.h"
#include "support/plugin_library.h"

using namespace testing_support;

// Present only when a sanitizer's allocator replaces the C library's.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

constexpr int kDefaultCycles = 1000;
// Bounds no leak of a block per cycle stays under across 900 cycles, nor a
// library left mapped, while allocator noise does.
constexpr size_t kHeapGrowthAtMost = 64 * 1024;
constexpr long kResidentGrowthAtMostKiB = 8 * 1024;

int cycles() {
    const char *text = std::getenv("DFE_UNLOAD_CYCLES");
    int n = text != nullptr ? std::atoi(text) : kDefaultCycles;
    return n > 0 ? n : kDefaultCycles;
}

// Growth is measured where the C library's allocator serves the process.
// Sanitizers hold freed memory back on purpose (and AddressSanitizer adds
// an exit handler of its own for every one the plug-in registers), valgrind
// keeps what it translated: there their own leak checks stand instead.
bool measurable() {
    const char *preload = std::getenv("LD_PRELOAD");
    bool underValgrind = preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
    return __sanitizer_get_current_allocated_bytes == nullptr && !underValgrind;
}

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Whether any mapping of the process still comes from the plug-in's file.
bool pluginMapped() {
    char resolved[PATH_MAX];
    if (realpath(DFE_PLUGIN_PATH, resolved) == nullptr) return false;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(resolved) != std::string::npos) return true;
    return false;
}

std::atomic<int> constructionLines{0};
void countingLogger(int32_t, const char *, const char *message) {
    if (std::strstr(message, "UrlEncodingFormatChecker ctor") != nullptr) ++constructionLines;
}

// One cycle: load, register the logger, decode (which builds the checker),
// release, unload. Answers whether the conversion came out right.
bool loadConvertUnload(const Entity *in) {
    PluginLibrary plugin;
    plugin.setLoggerCallback(countingLogger);
    Entity *out = nullptr;
    int32_t result = plugin.convertTo(in, &out, nullptr, nullptr);
    bool right = result == (DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD) &&
                 textOf(out->requestBody) == "a b!";
    plugin.release(out);
    return right;
}

TEST(Unload, EveryCycleOfLoadConvertUnloadGivesBackWhatItTook) {
    EntityBuilder in;
    in.set(&Entity::requestBody, "a+b%21");
    const int n = cycles();
    const int warmUp = n / 10 > 0 ? n / 10 : 1;
    size_t heapAfterWarmUp = 0;
    long residentAfterWarmUp = 0;

    for (int cycle = 1; cycle <= n; ++cycle) {
        constructionLines = 0;
        ASSERT_TRUE(loadConvertUnload(in.get())) << "cycle " << cycle;
        // A checker built anew each time: the last one went with its library.
        ASSERT_EQ(constructionLines, 259) << "cycle " << cycle;
        ASSERT_FALSE(pluginMapped()) << "cycle " << cycle << ": still mapped after dlclose";
        if (cycle == warmUp) {
            heapAfterWarmUp = heapInUse();
            residentAfterWarmUp = residentKiB();
        }
    }
    if (!measurable()) return;
    EXPECT_LE(heapInUse(), heapAfterWarmUp + kHeapGrowthAtMost)
        << "heap grew over " << n - warmUp << " cycles";
    EXPECT_LE(residentKiB(), residentAfterWarmUp + kResidentGrowthAtMostKiB)
        << "resident memory grew over " << n - warmUp << " cycles";
}

}  // namespace
