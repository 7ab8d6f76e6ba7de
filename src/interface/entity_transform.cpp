#include "interface/entity_transform.h"

#include "contract/entity_fields.h"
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

// Decoding never lengthens a text, so the input's length bounds the output
// before the check has run: the first pass reserves that much.
struct Decoder {
    static constexpr bool kCountsWhileMeasuring = false;
    // Widened before the NUL is added: a length of 2^32 - 1 would wrap to 0.
    static size_t reserve(const Buffer &in, size_t *) { return isEmpty(in) ? 0 : reservation(in); }
    static size_t reservation(const Buffer &in) { return size_t{in.length} + 1; }
    static int32_t convert(const Buffer &in, Buffer *out, int32_t kind, FieldMemory &memory) {
        return decodeBuffer(&in, out, kind, memory);
    }
};

// An encoding's length is counted exactly before anything is written.
struct Encoder {
    static constexpr bool kCountsWhileMeasuring = true;
    static size_t reserve(const Buffer &in, size_t *length) {
        return !isEmpty(in) && countEncoding(&in, length) ? *length + 1 : 0;
    }
    // The output's own length, which the converter counts or is given.
    static size_t reservation(const Buffer &) { return 0; }
    static int32_t convert(const Buffer &in, Buffer *out, int32_t kind, FieldMemory &memory) {
        return encodeBuffer(&in, out, kind, memory);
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

// One conversion: the output block, and the fields converted into it. It is
// the memory of every field's converter: a part of the block, or a block of
// the field's own for a large output or when the one block could not be had.
template <typename Codec>
class Transform final : private FieldMemory {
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
        if (block_.valid()) {
            setParts(block_.takeBytes(layout.convertedBytes), kOwnBlockAbove);
            return true;
        }
        if (layout.convertedBytes <= kRetryApartAbove) return false;
        // No parts are set aside: every field takes a block of its own.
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
        block_.countOwnBlocks(ownBlocksHandedOut());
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
        return bytes <= kOwnBlockAbove ? bytes : 0;
    }

    // Whatever one Buffer's conversion throws becomes that Buffer's fault;
    // the fields after it still convert. Most of an Entity's Buffers are
    // empty: those are answered here, without the guard and the call.
    int32_t convertField(Buffer *out, const Buffer &in, int32_t kind) {
        const size_t index = Codec::kCountsWhileMeasuring ? converted_++ : 0;
        int32_t result = DFE_FAULT_EMPTY_ENTITY_FIELD;
        if (!isEmpty(in)) {
            startField(Codec::reservation(in), countedFor(index));
            result = fieldResultOf([&] { return Codec::convert(in, out, kind, *this); });
        }
        if (reporter_ != nullptr) reportFieldResult(&in, kind, result, reporter_);
        return result;
    }

    // A value's outcome shows in its valueConverted and to the reporter,
    // never in the list result.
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

        bool nameFailed = false;
        for (size_t j = 0; j < n; ++j) {
            nameFailed |= convertField(&pairs[j].name, in[j]->name, kind) != kind;
            const int32_t value = convertField(&pairs[j].value, in[j]->value, kind);
            pairs[j].valueConverted = value == kind ? 1 : 0;
        }
        return nameFailed ? DFE_FAULT_CONVERSION_FAILED : kind;
    }

    // The encoding the first pass counted for the field at `index`.
    size_t countedFor(size_t index) const {
        return Codec::kCountsWhileMeasuring && index < kRememberedCounts ? counted_[index]
                                                                         : kUncounted;
    }

    // An encoding counted to size the block is not counted again.
    static constexpr size_t kRememberedCounts = Codec::kCountsWhileMeasuring ? 128 : 1;

    ConversionReporter *reporter_;
    OutputBlock block_;
    size_t measured_ = 0, converted_ = 0;
    size_t counted_[kRememberedCounts];
};

template <typename Codec>
int32_t transformWith(const Entity &entity, Entity **outEntity, void *hostContext,
                      ConversionReporter *reporter) {
    Transform<Codec> transform(reporter);
    if (!transform.allocate(transform.measure(entity))) {
        // A host releases whatever its pointer holds: null, not what it held.
        *outEntity = nullptr;
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    }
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
