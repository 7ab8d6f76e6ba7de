// The largest field a Buffer can describe, 2^32 - 1 bytes, decoded through
// the loaded plug-in: as a Buffer field and as a list value; and the longest
// encoding a Buffer can hold, and one byte more. Each run holds the input
// and its output, up to about 8 GiB, so the tests skip on a machine without
// that much memory to spare.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "support/entity_builder.h"
#include "support/plugin_library.h"

namespace {

constexpr uint32_t kLargest = 0xFFFFFFFFu;
constexpr unsigned long long kNeededKiB = 9ull << 20;  // input, output and some room

unsigned long long memAvailableKiB() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    unsigned long long kib = 0;
    while (std::getline(meminfo, line))
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kib) == 1) return kib;
    return 0;
}

struct FreeBytes {
    void operator()(uint8_t *bytes) const { std::free(bytes); }
};

// kLargest bytes of plain text ending in "%21": they decode to one byte
// fewer than the input's two less, the last one '!'.
std::unique_ptr<uint8_t, FreeBytes> largestInput() {
    auto *bytes = static_cast<uint8_t *>(std::malloc(kLargest));
    if (bytes == nullptr) return nullptr;
    std::memset(bytes, 'a', kLargest - 3);
    std::memcpy(bytes + kLargest - 3, "%21", 3);
    return std::unique_ptr<uint8_t, FreeBytes>(bytes);
}

void expectDecodedLargest(const Buffer &out) {
    ASSERT_NE(out.data, nullptr);
    ASSERT_EQ(out.length, kLargest - 2);
    EXPECT_EQ(out.data[0], 'a');
    EXPECT_EQ(out.data[out.length - 2], 'a');
    EXPECT_EQ(out.data[out.length - 1], '!');
    EXPECT_EQ(out.data[out.length], 0);
}

class LargestField : public ::testing::Test {
protected:
    void SetUp() override {
        if (memAvailableKiB() < kNeededKiB)
            GTEST_SKIP() << "needs " << (kNeededKiB >> 20) << " GiB of available memory";
        input = largestInput();
        if (input == nullptr) GTEST_SKIP() << "the input could not be allocated";
    }
    Buffer largest() const { return Buffer{input.get(), kLargest}; }

    PluginLibrary plugin;
    std::unique_ptr<uint8_t, FreeBytes> input;
};

TEST_F(LargestField, DecodesAsTheRequestBody) {
    Entity in{};
    in.requestBody = largest();
    Entity *out = nullptr;
    EXPECT_EQ(plugin.convertTo(&in, &out, nullptr, nullptr),
              DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(out, nullptr);
    expectDecodedLargest(out->requestBody);
    plugin.release(out);
}

TEST_F(LargestField, DecodesAsAListValue) {
    static uint8_t name[] = "Name";
    NameValuePair pair{Buffer{name, 4}, largest()};
    NameValuePair *list[] = {&pair, nullptr};
    Entity in{};
    in.requestHeaders = list;
    Entity *out = nullptr;
    EXPECT_EQ(plugin.convertTo(&in, &out, nullptr, nullptr),
              DFE_KIND_REQUEST_HEADER | DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->requestHeaders, nullptr);
    const ConvertedPair &converted = testing_support::convertedAt(out->requestHeaders, 0);
    EXPECT_EQ(testing_support::textOf(converted.name), "Name");
    EXPECT_EQ(converted.valueConverted, 1);
    expectDecodedLargest(converted.value);
    plugin.release(out);
}

// A third of 2^32 - 1 bytes that all take three encode to exactly the most
// a Buffer holds; one byte more and the encoding would not fit: 16, and
// nothing allocated for it.
TEST(LargestEncoding, FitsABufferToTheLastByteAndNoFurther) {
    if (memAvailableKiB() < kNeededKiB)
        GTEST_SKIP() << "needs " << (kNeededKiB >> 20) << " GiB of available memory";
    constexpr uint32_t kFits = kLargest / 3;
    std::unique_ptr<uint8_t, FreeBytes> input(static_cast<uint8_t *>(std::malloc(kFits + 1)));
    if (input == nullptr) GTEST_SKIP() << "the input could not be allocated";
    std::memset(input.get(), '/', kFits + 1);
    PluginLibrary plugin;
    Entity in{};
    Entity *out = nullptr;

    in.responseBody = Buffer{input.get(), kFits + 1};
    EXPECT_EQ(plugin.convertFrom(&in, &out, nullptr, nullptr),
              DFE_FAULT_ENGINE_FAILED | DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->responseBody.data, nullptr);
    plugin.release(out);

    in.responseBody.length = kFits;
    EXPECT_EQ(plugin.convertFrom(&in, &out, nullptr, nullptr),
              DFE_KIND_RESPONSE_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(out, nullptr);
    const Buffer &encoded = out->responseBody;
    ASSERT_EQ(encoded.length, kLargest);
    EXPECT_EQ(std::memcmp(encoded.data + encoded.length - 6, "%2F%2F", 6), 0);
    EXPECT_EQ(encoded.data[encoded.length], 0);
    plugin.release(out);
}

}  // namespace
