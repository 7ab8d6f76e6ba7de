// A whole Entity shaped by the fuzz bytes, through convertTo, convertFrom
// and release, with a logger registered and a reporter that says yes at
// random. Every Buffer takes each of its empty forms, every list may be
// null, start with a null pointer, or hold any number of pairs. The call
// result, every output field and the reporter's questions are predicted
// from the reference codec.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "contract/entity_fields.h"
#include "fuzz_support.h"
#include "url_reference.h"

using namespace fuzz_support;

namespace {

constexpr char kModule[] = "URL encoding DFE";

void checkingLogger(int32_t level, const char *module, const char *message) {
    FUZZ_CHECK(level == 2 || level == 4);
    FUZZ_CHECK(std::strcmp(module, kModule) == 0);
    size_t length = std::strlen(message);
    FUZZ_CHECK(length > 0 && message[length - 1] == '\n');
}

// Says yes or no from its own generator, so the answers cost no input.
class CoinReporter : public ConversionReporter {
public:
    explicit CoinReporter(uint64_t seed) : state_(seed | 1) {}
    bool shouldReport(int32_t) override {
        ++asked;
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return (state_ & 1) != 0;
    }
    size_t asked = 0;

private:
    uint64_t state_;
};

// The input Entity and the storage its records and bytes live in.
class FuzzedEntity {
public:
    explicit FuzzedEntity(FuzzedDataProvider &fuzz) : fuzz_(fuzz) {
        std::memset(&entity, 0, sizeof entity);
        for (const dfe::EntityField &f : dfe::kEntityLists) entity.*f.list = makeList();
        for (const dfe::EntityField &f : dfe::kEntityBuffers) entity.*f.buffer = makeBuffer();
    }

    Entity entity;

private:
    Buffer makeBuffer() {
        switch (fuzz_.ConsumeIntegralInRange(0, 7)) {
        case 0: return Buffer{nullptr, 0};
        case 1: return Buffer{reinterpret_cast<uint8_t *>(&entity), 0};
        case 2: return Buffer{nullptr, fuzz_.ConsumeIntegralInRange<uint32_t>(1, UINT32_MAX)};
        default:
            bytes_.push_back(fuzz_.ConsumeRandomLengthString(256));
            return bufferOf(bytes_.back());
        }
    }

    PairList makeList() {
        switch (fuzz_.ConsumeIntegralInRange(0, 3)) {
        case 0: return nullptr;
        case 1: lists_.emplace_back(1, nullptr); return lists_.back().data();
        default: break;
        }
        size_t n = fuzz_.ConsumeIntegralInRange<size_t>(1, 40);
        std::vector<NameValuePair *> pointers;
        for (size_t j = 0; j < n; ++j) {
            pairs_.push_back(NameValuePair{makeBuffer(), makeBuffer()});
            pointers.push_back(&pairs_.back());
        }
        pointers.push_back(nullptr);
        lists_.push_back(std::move(pointers));
        return lists_.back().data();
    }

    FuzzedDataProvider &fuzz_;
    std::deque<std::string> bytes_;
    std::deque<NameValuePair> pairs_;
    std::deque<std::vector<NameValuePair *>> lists_;
};

// What one direction of the codec makes of a Buffer: the output bytes, or
// nothing with the fault the converter answers.
struct Expected {
    std::optional<std::string> bytes;
    int32_t fault;
};
using Reference = Expected (*)(const Buffer &);

bool isEmptyInput(const Buffer &b) { return b.length == 0 || b.data == nullptr; }

Expected expectDecoded(const Buffer &in) {
    if (isEmptyInput(in)) return {std::nullopt, DFE_FAULT_EMPTY_ENTITY_FIELD};
    auto decoded = reference::decode(textOf(in));
    return {decoded, decoded ? 0 : DFE_FAULT_INCORRECT_INPUT_FORMAT};
}

Expected expectEncoded(const Buffer &in) {
    if (isEmptyInput(in)) return {std::nullopt, DFE_FAULT_EMPTY_ENTITY_FIELD};
    return {reference::encode(textOf(in)), 0};
}

// Checks one converted Buffer; answers its field result.
int32_t checkField(const Buffer &in, const Buffer &out, int32_t kind, Reference reference) {
    Expected expected = reference(in);
    if (!expected.bytes) {
        FUZZ_CHECK(isEmpty(out));
        return expected.fault;
    }
    FUZZ_CHECK(isTerminatedOutput(out));
    FUZZ_CHECK(textOf(out) == *expected.bytes);
    return kind;
}

// Checks one converted list; answers the list result and counts its Buffers.
int32_t checkList(const PairList in, const PairList out, int32_t kind, Reference reference,
                  size_t &buffers) {
    if (in == nullptr || in[0] == nullptr) {
        FUZZ_CHECK(out == nullptr);
        return DFE_FAULT_EMPTY_ENTITY_FIELD;
    }
    FUZZ_CHECK(out != nullptr);
    bool nameFailed = false;
    size_t j = 0;
    for (; in[j] != nullptr; ++j) {
        FUZZ_CHECK(out[j] != nullptr);
        const auto *pair = reinterpret_cast<const ConvertedPair *>(out[j]);
        nameFailed |= checkField(in[j]->name, pair->name, kind, reference) != kind;
        bool valueConverted = checkField(in[j]->value, pair->value, kind, reference) == kind;
        FUZZ_CHECK(pair->valueConverted == (valueConverted ? 1 : 0));
        buffers += 2;
    }
    FUZZ_CHECK(out[j] == nullptr);
    return nameFailed ? DFE_FAULT_CONVERSION_FAILED : kind;
}

using Conversion = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);

void convertAndCheck(const Entity &in, Conversion convert, Reference reference, uint64_t seed) {
    CoinReporter reporter(seed);
    Entity *out = nullptr;
    int32_t result = convert(&in, &out, nullptr, &reporter);
    FUZZ_CHECK(out != nullptr);

    // The tests' own table of fields and kinds, not the plug-in's.
    int32_t expected = 0;
    size_t buffers = 0;
    for (const auto &[buffer, kind] : testing_support::kBufferFields) {
        expected |= checkField(in.*buffer, out->*buffer, kind, reference);
        ++buffers;
    }
    for (const auto &[list, kind] : testing_support::kListFields)
        expected |= checkList(in.*list, out->*list, kind, reference, buffers);
    FUZZ_CHECK(out->spareList == nullptr);
    FUZZ_CHECK(result == expected);
    FUZZ_CHECK(reporter.asked == buffers);
    release(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setLoggerCallback(checkingLogger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider fuzz(data, size);
    // The conversions hand libcurl the default chunks, whatever this byte
    // says: it stays so that the corpus keeps its meaning.
    fuzz.ConsumeIntegral<uint8_t>();
    const uint64_t seed = fuzz.ConsumeIntegral<uint64_t>();
    FuzzedEntity input(fuzz);

    convertAndCheck(input.entity, convertTo, expectDecoded, seed);
    convertAndCheck(input.entity, convertFrom, expectEncoded, seed);

    Entity *untouched = &input.entity;
    FUZZ_CHECK(convertTo(nullptr, &untouched, nullptr, nullptr) == DFE_FAULT_WRONG_USAGE);
    FUZZ_CHECK(untouched == &input.entity);
    release(nullptr);
    return 0;
}
