#include "interface/entity_transform.h"

#include <cstdlib>
#include <memory>

#include "common/entity_fields.h"
#include "common/failure_report.h"
#include "common/fault_guard.h"
#include "common/host_log.h"
#include "urlencoding/url_codec.h"

namespace dfe {
namespace {

// Outputs larger than this take a block of their own: the one block then
// stays small enough to come from memory the process already touched.
constexpr size_t kOwnBlockAbove = 64 * 1024;
// When the one block cannot be had and its converted bytes are more than
// this, the fields take blocks of their own, which may still be had. A
// smaller block failing means memory is gone: the call answers 32.
constexpr size_t kRetryApartAbove = 64 * 1024;

// A C host's reporter is a plain struct whose first member points at a table
// of one function: it has the layout of a C++ object but none of its type
// information, which the undefined-behaviour sanitizer would look up.
__attribute__((no_sanitize("vptr"))) bool askReporter(ConversionReporter *reporter,
                                                     int32_t result) {
    return reporter->shouldReport(result);
}

bool isEmpty(const Buffer &b) { return b.length == 0 || b.data == nullptr; }

struct FreeBytes {
    void operator()(uint8_t *bytes) const { std::free(bytes); }
};

// Decoding never lengthens a text, so the input's length bounds the output
// before the check has run; the check and the unescape then go in one pass.
struct Decoder {
    using Plan = DecodePlan;
    static constexpr bool kCountsWhileMeasuring = false;
    static size_t reserve(const Buffer &in, size_t *) { return isEmpty(in) ? 0 : in.length + 1; }
    static size_t reserved(const Buffer &in, const Plan &) { return in.length + 1; }
    static int32_t plan(const Buffer &in, int32_t kind, Plan *p) { return planDecode(&in, kind, p); }
    static size_t length(const Plan &p) { return p.length; }
    static int32_t write(const Buffer &in, const Plan &p, uint8_t *out, int32_t kind,
                         PlusExpansion *scratch) {
        return writeDecoded(&in, p, out, kind, scratch);
    }
};

// An encoding's length is counted exactly before anything is written.
struct Encoder {
    using Plan = size_t;
    static constexpr bool kCountsWhileMeasuring = true;
    static size_t reserve(const Buffer &in, size_t *length) {
        if (isEmpty(in)) return 0;
        return planEncode(&in, 0, length) == 0 ? *length + 1 : 0;
    }
    static size_t reserved(const Buffer &, const Plan &length) { return length + 1; }
    static int32_t plan(const Buffer &in, int32_t kind, Plan *p) { return planEncode(&in, kind, p); }
    static size_t length(const Plan &p) { return p; }
    static int32_t write(const Buffer &in, const Plan &p, uint8_t *out, int32_t kind,
                         PlusExpansion *) {
        return writeEncoded(&in, p, out, kind);
    }
};

size_t countPairs(const PairList list) {
    size_t n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return n;
}

// How much of a block the records take and how much the converted bytes.
struct Layout {
    size_t recordBytes = 0;
    size_t convertedBytes = 0;
};

// One conversion: the output block, and the fields converted into it.
template <typename Codec>
class Transform {
public:
    explicit Transform(ConversionReporter *reporter) : reporter_(reporter) {}

    // The first pass: what every field will take.
    Layout measure(const Entity &in) {
        Layout layout;
        for (const EntityField &f : kConvertedBuffers) layout.convertedBytes += reserve(in.*f.buffer);
        for (const EntityField &f : kConvertedLists) {
            const PairList list = in.*f.list;
            const size_t n = countPairs(list);
            if (n == 0) continue;
            layout.recordBytes += (n + 1) * sizeof(NameValuePair *) + n * sizeof(ConvertedPair);
            for (size_t j = 0; j < n; ++j)
                layout.convertedBytes += reserve(list[j]->name) + reserve(list[j]->value);
        }
        return layout;
    }

    bool allocate(const Layout &layout) {
        block_ = OutputBlock::allocate(layout.recordBytes, layout.convertedBytes);
        if (block_.valid() || layout.convertedBytes <= kRetryApartAbove) return block_.valid();
        ownBlockAbove_ = 0;
        block_ = OutputBlock::allocate(layout.recordBytes, 0);
        return block_.valid();
    }

    Entity *entity() const { return block_.entity(); }

    // The second pass, in the fixed order of the fields.
    int32_t convert(const Entity &in) {
        Entity *out = block_.entity();
        int32_t result = 0;
        for (const EntityField &f : kConvertedBuffers)
            result |= convertField(&(out->*f.buffer), in.*f.buffer, f.kind);
        for (const EntityField &f : kConvertedLists)
            result |= convertList(f.kind, in.*f.list, &(out->*f.list));
        return result;
    }

private:
    // Fields in the same order in both passes, so the second finds what the
    // first counted by position.
    size_t reserve(const Buffer &in) {
        size_t counted = kUncounted;
        const size_t bytes = Codec::reserve(in, &counted);
        if constexpr (Codec::kCountsWhileMeasuring) {
            const size_t index = measured_++;
            if (index < kRememberedCounts) counted_[index] = bytes != 0 ? counted : kUncounted;
        }
        return bytes <= ownBlockAbove_ ? bytes : 0;
    }

    int32_t plan(const Buffer &in, int32_t kind, size_t index, typename Codec::Plan *plan) const {
        if constexpr (Codec::kCountsWhileMeasuring) {
            if (index < kRememberedCounts && counted_[index] != kUncounted) {
                *plan = counted_[index];
                return kind;
            }
        }
        return Codec::plan(in, kind, plan);
    }

    uint8_t *destination(const Buffer &in, const typename Codec::Plan &plan, bool *apart) {
        const size_t reserved = Codec::reserved(in, plan);
        *apart = reserved > ownBlockAbove_;
        if (*apart) return static_cast<uint8_t *>(std::malloc(Codec::length(plan) + 1));
        return block_.takeBytes(Codec::length(plan) + 1);
    }

    // Out of line: inlined into convertField's guard it made a conversion of
    // short fields about 5% slower.
    __attribute__((noinline)) int32_t convertBuffer(Buffer *out, const Buffer &in, int32_t kind) {
        const size_t index = Codec::kCountsWhileMeasuring ? converted_++ : 0;
        typename Codec::Plan plan{};
        int32_t result = this->plan(in, kind, index, &plan);
        if (result != kind) return result;
        bool apart = false;
        uint8_t *bytes = destination(in, plan, &apart);
        if (bytes == nullptr) return DFE_FAULT_INSUFFICIENT_MEMORY;
        // Bytes allocated apart are freed unless handed out, also when the
        // write throws.
        std::unique_ptr<uint8_t, FreeBytes> ownBytes(apart ? bytes : nullptr);
        result = Codec::write(in, plan, bytes, kind, &scratch_);
        if (result != kind) return result;
        if (apart) {
            ownBytes.release();
            block_.ownBlockHandedOut();
        }
        out->data = bytes;
        out->length = static_cast<uint32_t>(Codec::length(plan));
        return kind;
    }

    // Whatever one Buffer's conversion throws becomes that Buffer's fault;
    // the fields after it still convert. Most of an Entity's Buffers are
    // empty: those are answered here, without the guard and the call.
    int32_t convertField(Buffer *out, const Buffer &in, int32_t kind) {
        int32_t result = DFE_FAULT_EMPTY_ENTITY_FIELD;
        if (!isEmpty(in))
            result = fieldResultOf([&] { return convertBuffer(out, in, kind); });
        else if constexpr (Codec::kCountsWhileMeasuring)
            ++converted_;
        if (reporter_ != nullptr) reportFieldResult(&in, kind, result, reporter_);
        return result;
    }

    int32_t convertList(int32_t kind, const PairList in, PairList *outSlot) {
        const size_t n = countPairs(in);
        if (n == 0) return DFE_FAULT_EMPTY_ENTITY_FIELD;
        auto **array =
            static_cast<NameValuePair **>(block_.takeRecords((n + 1) * sizeof(NameValuePair *)));
        auto *pairs = static_cast<ConvertedPair *>(block_.takeRecords(n * sizeof(ConvertedPair)));
        for (size_t j = 0; j < n; ++j) {
            pairs[j] = ConvertedPair{};
            array[j] = reinterpret_cast<NameValuePair *>(&pairs[j]);
        }
        array[n] = nullptr;
        *outSlot = array;

        bool nameFailed = false, memoryFailed = false, engineFailed = false;
        for (size_t j = 0; j < n; ++j) {
            const int32_t name = convertField(&pairs[j].name, in[j]->name, kind);
            const int32_t value = convertField(&pairs[j].value, in[j]->value, kind);
            nameFailed |= name != kind;
            memoryFailed |= name == DFE_FAULT_INSUFFICIENT_MEMORY ||
                            value == DFE_FAULT_INSUFFICIENT_MEMORY;
            // A value the codec dropped is lost data, not a value that was
            // never URL-encoded: it must show in the list result too.
            engineFailed |= value == DFE_FAULT_ENGINE_FAILED;
            pairs[j].valueConverted = value == kind ? 1 : 0;
        }
        if (memoryFailed) return DFE_FAULT_INSUFFICIENT_MEMORY;
        if (engineFailed) return DFE_FAULT_ENGINE_FAILED;
        return nameFailed ? DFE_FAULT_CONVERSION_FAILED : kind;
    }

    static constexpr size_t kUncounted = ~size_t{0};
    // An encoding counted to size the block is not counted again.
    static constexpr size_t kRememberedCounts = Codec::kCountsWhileMeasuring ? 128 : 1;

    ConversionReporter *reporter_;
    OutputBlock block_;
    size_t ownBlockAbove_ = kOwnBlockAbove;
    size_t measured_ = 0, converted_ = 0;
    size_t counted_[kRememberedCounts];
    PlusExpansion scratch_;
};

template <typename Codec>
int32_t transformWith(const Entity &entity, Entity **outEntity, void *hostContext,
                      ConversionReporter *reporter) {
    Transform<Codec> transform(reporter);
    if (!transform.allocate(transform.measure(entity))) return DFE_FAULT_INSUFFICIENT_MEMORY;
    *outEntity = transform.entity();
    if (prepareConversionContext(&hostContext) != 0) return DFE_FAULT_INTERNAL_ERROR;
    const int32_t result = transform.convert(entity);
    finishConversionContext(hostContext);
    return result;
}

}  // namespace

int32_t prepareConversionContext(void **) { return 0; }

int32_t finishConversionContext(void *) { return 0; }

void reportFieldResult(const Buffer *input, int32_t kind, int32_t result,
                       ConversionReporter *reporter) {
    if (reporter == nullptr) return;
    // A reporter that throws asks for nothing, and a report that cannot be
    // written does not change the conversion.
    ignoringExceptions([&] {
        if (askReporter(reporter, result)) writeFailureReport(input, kind, result);
    });
}

int32_t transformEntity(const Entity *entity, Entity **outEntity, Direction direction,
                        void *hostContext, ConversionReporter *reporter) {
    if (entity == nullptr) return DFE_FAULT_WRONG_USAGE;
    if (direction == Direction::Decode)
        return transformWith<Decoder>(*entity, outEntity, hostContext, reporter);
    return transformWith<Encoder>(*entity, outEntity, hostContext, reporter);
}

int32_t convertEntity(const Entity *entity, Entity **outEntity, Direction direction,
                      void *hostContext, ConversionReporter *reporter) {
    if (direction == Direction::Encode)
        logTrace("(common code) convertFrom: transformEntity address: [%p], encodeBuffer address: "
                 "[%p].\n",
                 reinterpret_cast<void *>(&transformEntity), reinterpret_cast<void *>(&encodeBuffer));
    return transformEntity(entity, outEntity, direction, hostContext, reporter);
}

}  // namespace dfe
