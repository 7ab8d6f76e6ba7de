/*
 * Runs whole Entities through a conversion in both directions and checks the result bits, the
 * converted fields and lists, and where each output is stored. EntityBuilder makes the input,
 * transformEntity fills a new Entity, and releaseEntity gives it back. The result joins the kind
 * bits of what converted with fault bits, so most tests expect the empty-field fault beside their
 * kinds for the fields they leave unset. The later tests look at the memory: small outputs share
 * one block with the Entity, large ones have blocks of their own, and a trailer behind the Entity
 * keeps the figures.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "interface/entity_transform.h"
#include "interface/output_block.h"
#include "urlencoding/url_codec.h"
#include "support/entity_builder.h"

using namespace testing_support;

namespace {

// Owns the output Entity, so that it is released even when an ASSERT leaves the test early.
struct Converted {
    int32_t result;
    // Null until a conversion fills it, which the release in the destructor accepts.
    Entity *out = nullptr;
    ~Converted() { dfe::releaseEntity(out); }
};

// Fills c in place. A copy of a Converted would release the same Entity a second time.
void decode(const EntityBuilder &in, Converted &c, ConversionReporter *reporter = nullptr) {
    c.result = dfe::transformEntity(in.get(), &c.out, dfe::Direction::Decode, nullptr, reporter);
}

// Compares raw bytes, padding included, so the Entity must have been cleared as a whole and not
// field by field.
bool isZeroed(const Entity &e) {
    Entity zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&e, &zero, sizeof zero) == 0;
}

// Nothing converts, yet the caller still gets an Entity to release, with every byte zero.
TEST(Transform, AnEntityWithEveryFieldEmptyIsAnEmptyField) {
    EntityBuilder in;
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(c.out, nullptr);
    EXPECT_TRUE(isZeroed(*c.out));
}

// The kind bit tells that the body converted, and the fault bit speaks for the other fields. Both
// can stand in one result.
TEST(Transform, ARequestBodyAloneCarriesItsKindAndEmptyField) {
    EntityBuilder in;
    in.set(&Entity::requestBody, "a+b");
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(textOf(c.out->requestBody), "a b");
    EXPECT_EQ(c.out->requestBody.length, 3u);
}

// The plus that comes out of %2B must stay a plus. If the escapes were resolved before the pluses
// are turned into blanks, "x%2By" would end as "x y".
TEST(Transform, EveryBufferFieldConvertsUnderItsKind) {
    EntityBuilder in;
    for (const auto &f : kBufferFields) in.set(f.first, "x%2By");
    RecordingReporter reporter(false);
    Converted c;
    decode(in, c, &reporter);
    int32_t kinds = 0;
    for (const auto &f : kBufferFields) {
        kinds |= f.second;
        EXPECT_EQ(textOf(c.out->*f.first), "x+y");
    }
    // All six Buffers converted, so the empty-field fault here is due to the lists that were left
    // unset.
    EXPECT_EQ(c.result, kinds | DFE_FAULT_EMPTY_ENTITY_FIELD);
    // Asked once per Buffer, in the fixed field order; never for a list.
    std::vector<int32_t> order;
    for (const auto &f : kBufferFields) order.push_back(f.second);
    EXPECT_EQ(reporter.asked, order);
}

TEST(Transform, AListWhoseNameAndValueConvertKeepsOneRecord) {
    EntityBuilder in;
    in.setList(&Entity::requestCookies, {{"session", "abc%3D"}});
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_KIND_REQUEST_COOKIES | DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(c.out->requestCookies, nullptr);
    EXPECT_EQ(textOf(convertedAt(c.out->requestCookies, 0).name), "session");
    EXPECT_EQ(textOf(convertedAt(c.out->requestCookies, 0).value), "abc=");
    EXPECT_EQ(convertedAt(c.out->requestCookies, 0).valueConverted, 1);
    // A list ends at its first null pointer, in the output as in the input.
    EXPECT_EQ(c.out->requestCookies[1], nullptr);
}

// "text/html" is refused for its bare slash. A failed value is marked in its own record by
// valueConverted 0, a null pointer and length 0, and the list keeps its kind because both names
// converted.
TEST(Transform, ValuesThatFailLeaveTheListResultAlone) {
    EntityBuilder in;
    in.setList(&Entity::requestHeaders, {{"Content-Type", "text/html"}, {"Accept", "a%2Fb"}});
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result & DFE_KIND_REQUEST_HEADER, DFE_KIND_REQUEST_HEADER);
    EXPECT_EQ(c.result & DFE_FAULT_CONVERSION_FAILED, 0);
    const ConvertedPair &first = convertedAt(c.out->requestHeaders, 0);
    EXPECT_EQ(first.valueConverted, 0);
    EXPECT_EQ(first.value.data, nullptr);
    EXPECT_EQ(first.value.length, 0u);
    EXPECT_EQ(convertedAt(c.out->requestHeaders, 1).valueConverted, 1);
}

// A name weighs more than a value: "bad name" costs the list its kind and sets the conversion
// fault. The records keep their positions all the same, so the second has no name but still has
// its value, and the third is converted as usual.
TEST(Transform, ASecondNameThatFailsFailsTheListButKeepsEveryRecord) {
    EntityBuilder in;
    in.setList(&Entity::responseHeaders, {{"A", "1"}, {"bad name", "2"}, {"C", "3"}});
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_FAULT_CONVERSION_FAILED | DFE_FAULT_EMPTY_ENTITY_FIELD);
    PairList out = c.out->responseHeaders;
    EXPECT_EQ(textOf(convertedAt(out, 0).name), "A");
    EXPECT_EQ(convertedAt(out, 1).name.data, nullptr);
    EXPECT_EQ(convertedAt(out, 1).valueConverted, 1);
    EXPECT_EQ(textOf(convertedAt(out, 2).value), "3");
    EXPECT_EQ(out[3], nullptr);
}

// A list that exists but holds no record gives a null list in the output, as a missing one does.
TEST(Transform, AListWhoseFirstPointerIsNullIsEmpty) {
    EntityBuilder in;
    in.setList(&Entity::requestHeaders, {});
    RecordingReporter reporter(true);
    Converted c;
    decode(in, c, &reporter);
    EXPECT_EQ(c.result, DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(c.out->requestHeaders, nullptr);
    EXPECT_EQ(reporter.asked.size(), 6u);  // the six Buffers, not the lists
}

TEST(Transform, TheSpareListIsNeitherReadNorFilled) {
    EntityBuilder in;
    // Both texts hold a blank and would be refused, so reading this list would add a conversion
    // fault to the result.
    in.setList(&Entity::spareList, {{"not encoded", "at all"}});
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(c.out->spareList, nullptr);
}

TEST(Transform, NoInputEntityIsWrongUsageAndLeavesTheOutputAlone) {
    // A marker address that is compared but not followed. It shows that the output pointer is not
    // even set to null on this path.
    Entity *untouched = reinterpret_cast<Entity *>(0x1);
    EXPECT_EQ(dfe::transformEntity(nullptr, &untouched, dfe::Direction::Decode, nullptr, nullptr),
              DFE_FAULT_WRONG_USAGE);
    EXPECT_EQ(untouched, reinterpret_cast<Entity *>(0x1));
}

TEST(Transform, EncodingTakesTheSameRoad) {
    EntityBuilder in;
    in.set(&Entity::searchPath, "q=a b&x=/");
    in.setList(&Entity::requestHeaders, {{"Content-Type", "text/html; charset=utf-8"}});
    Entity *out = nullptr;
    int32_t result = dfe::transformEntity(in.get(), &out, dfe::Direction::Encode, nullptr, nullptr);
    EXPECT_EQ(result, DFE_KIND_SEARCH_PATH | DFE_KIND_REQUEST_HEADER | DFE_FAULT_EMPTY_ENTITY_FIELD);
    // Encoding writes a blank as %20 and not as a plus, though decoding accepts the plus. The '=',
    // '&' and '/' are escaped, and the hyphen in the header value below stays as it is.
    EXPECT_EQ(textOf(out->searchPath), "q%3Da%20b%26x%3D%2F");
    EXPECT_EQ(textOf(convertedAt(out->requestHeaders, 0).value), "text%2Fhtml%3B%20charset%3Dutf-8");
    dfe::releaseEntity(out);
}

// Outputs too large to share the block of the others keep blocks of their
// own; both kinds end in their NUL and release frees them all.
TEST(Transform, LargeFieldsBesideSmallOnesConvertBothWays) {
    // 100000 bytes are well above the 64 KiB up to which an output shares the block.
    const std::string big(100000, 'a');
    EntityBuilder in;
    in.set(&Entity::responseBody, big + "+b")
        .set(&Entity::buffer, "x%2By")
        .setList(&Entity::responseHeaders, {{"Big", big}, {"Small", "s"}});
    const int32_t kinds = DFE_KIND_RESPONSE_BODY | DFE_KIND_BUFFER | DFE_KIND_RESPONSE_HEADER |
                          DFE_FAULT_EMPTY_ENTITY_FIELD;
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, kinds);
    EXPECT_EQ(textOf(c.out->responseBody), big + " b");
    // The NUL lies one past the counted bytes, so length does not include it.
    EXPECT_EQ(c.out->responseBody.data[c.out->responseBody.length], 0);
    EXPECT_EQ(textOf(c.out->buffer), "x+y");
    EXPECT_EQ(textOf(convertedAt(c.out->responseHeaders, 0).value), big);
    EXPECT_EQ(textOf(convertedAt(c.out->responseHeaders, 1).value), "s");

    Converted e;
    e.result = dfe::transformEntity(in.get(), &e.out, dfe::Direction::Encode, nullptr, nullptr);
    EXPECT_EQ(e.result, kinds);
    // Encoding takes its input as plain bytes: the plus becomes %2B, and the '%' of "x%2By" is
    // itself escaped to %25, which gives "x%252By".
    EXPECT_EQ(textOf(e.out->responseBody), big + "%2Bb");
    EXPECT_EQ(e.out->responseBody.data[e.out->responseBody.length], 0);
    EXPECT_EQ(textOf(e.out->buffer), "x%252By");
    EXPECT_EQ(textOf(convertedAt(e.out->responseHeaders, 0).value), big);
}

// A Buffer is empty when its data is null, whatever its length says: no
// pass may read it, neither the first that counts an encoding nor the
// second, for a Buffer field or a list's name or value.
TEST(Transform, NullDataWithALengthIsAnEmptyFieldBothWays) {
    EntityBuilder in;
    for (const auto &f : kBufferFields) in.mutableEntity()->*f.first = Buffer{nullptr, 5};
    in.setList(&Entity::requestHeaders, {{"A", "1"}, {"B", "2"}});
    // The records must exist before their parts can be overwritten, so this comes after setList.
    // The lengths of 7 and 3 would lead a pass that trusts them to read from a null pointer.
    in.mutableEntity()->requestHeaders[0]->value = Buffer{nullptr, 7};
    in.mutableEntity()->requestHeaders[1]->name = Buffer{nullptr, 3};
    for (dfe::Direction direction : {dfe::Direction::Decode, dfe::Direction::Encode}) {
        RecordingReporter reporter(false);
        Converted c;
        c.result = dfe::transformEntity(in.get(), &c.out, direction, nullptr, &reporter);
        // The second name is empty: the list fails, and its value converts.
        EXPECT_EQ(c.result, DFE_FAULT_CONVERSION_FAILED | DFE_FAULT_EMPTY_ENTITY_FIELD);
        for (const auto &f : kBufferFields) {
            EXPECT_EQ((c.out->*f.first).data, nullptr);
            EXPECT_EQ((c.out->*f.first).length, 0u);
        }
        const ConvertedPair &first = convertedAt(c.out->requestHeaders, 0);
        EXPECT_EQ(textOf(first.name), "A");
        EXPECT_EQ(first.value.data, nullptr);
        EXPECT_EQ(first.valueConverted, 0);
        const ConvertedPair &second = convertedAt(c.out->requestHeaders, 1);
        EXPECT_EQ(second.name.data, nullptr);
        EXPECT_EQ(textOf(second.value), "2");
        EXPECT_EQ(second.valueConverted, 1);
        // Six empty Buffers come first. Then each record asks for its name and its value: A
        // converts and its value is empty, the second name is empty and "2" converts. A converted
        // part is asked about with the list's kind, an empty one with the fault alone.
        const std::vector<int32_t> asked = {
            DFE_FAULT_EMPTY_ENTITY_FIELD, DFE_FAULT_EMPTY_ENTITY_FIELD, DFE_FAULT_EMPTY_ENTITY_FIELD,
            DFE_FAULT_EMPTY_ENTITY_FIELD, DFE_FAULT_EMPTY_ENTITY_FIELD, DFE_FAULT_EMPTY_ENTITY_FIELD,
            DFE_KIND_REQUEST_HEADER,      DFE_FAULT_EMPTY_ENTITY_FIELD, DFE_FAULT_EMPTY_ENTITY_FIELD,
            DFE_KIND_REQUEST_HEADER};
        EXPECT_EQ(reporter.asked, asked);
    }
}

TEST(Release, AcceptsNullAndAZeroedEntity) {
    dfe::releaseEntity(nullptr);
    // This block ends with the Entity and has no trailer behind it, so release may not count on
    // one when every field is null.
    auto *zeroed = static_cast<Entity *>(std::calloc(1, sizeof(Entity)));
    dfe::releaseEntity(zeroed);
}

// A host's reporter or logger that throws changes nothing of a conversion:
// every Buffer is still asked about in turn, and results and outputs are
// those of a host that has neither.
class ThrowingReporter : public ConversionReporter {
public:
    explicit ThrowingReporter(bool throws) : throws_(throws) {}
    bool shouldReport(int32_t) override {
        // Counts before it throws, so that a call that ends in an exception is counted too.
        ++asked;
        if (throws_) throw std::runtime_error("reporter");
        return true;
    }
    int asked = 0;

private:
    bool throws_;
};

void throwingLogger(int32_t, const char *, const char *) { throw std::runtime_error("logger"); }

TEST(Transform, AHostReporterOrLoggerThatThrowsChangesNothing) {
    // The body and the header value can be decoded, while "%zz" cannot, so the comparison covers
    // good and refused fields.
    EntityBuilder in;
    in.set(&Entity::requestBody, "a+b")
        .set(&Entity::searchPath, "%zz")
        .setList(&Entity::requestHeaders, {{"Accept", "a%2Fb"}});
    using Conversion = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);
    for (Conversion convert : {convertTo, convertFrom}) {
        // Both cases are needed. A reporter that throws gives no yes, while one that answers yes
        // lets the line go on to the logger, which throws in its turn.
        for (bool reporterThrows : {true, false}) {
            Entity *quiet = nullptr;
            // The yardstick is the same conversion without a reporter. It has to run before the
            // throwing logger is registered.
            const int32_t expected = convert(in.get(), &quiet, nullptr, nullptr);
            ThrowingReporter reporter(reporterThrows);
            Entity *out = nullptr;
            setLoggerCallback(throwingLogger);
            const int32_t result = convert(in.get(), &out, nullptr, &reporter);
            // Emptied at once, so that neither the checks nor the next round's quiet conversion
            // meet the throwing logger.
            setLoggerCallback(nullptr);
            EXPECT_EQ(result, expected);
            EXPECT_EQ(reporter.asked, 8);  // six Buffer fields, one name, one value
            for (const auto &f : kBufferFields)
                EXPECT_EQ(textOf(out->*f.first), textOf(quiet->*f.first));
            EXPECT_EQ(textOf(convertedAt(out->requestHeaders, 0).value),
                      textOf(convertedAt(quiet->requestHeaders, 0).value));
            release(out);
            release(quiet);
        }
    }
}

// Where an output lives: inside the Entity's one block, whose end it must
// not pass, or in a block of its own.
bool insideTheBlock(const Entity &e, const Buffer &b) {
    // The trailer lies directly behind the Entity, and its bytes is the size of the block counted
    // from the Entity's start. So e must be the output of a conversion: behind a plain Entity
    // there is no trailer to read.
    const auto *trailer = reinterpret_cast<const dfe::BlockTrailer *>(&e + 1);
    const auto *start = reinterpret_cast<const uint8_t *>(&e);
    if (b.data < start || b.data >= start + trailer->bytes) return false;
    // The extra byte is the closing NUL, which has to fit in the block too.
    EXPECT_LE(b.data + b.length + 1, start + trailer->bytes) << "an output runs past the block";
    return true;
}

// An output of up to 64 KiB with its NUL shares the block; one byte more
// and it takes a block of its own. Both passes must draw that line at the
// same byte, both ways, for two fields on either side of it.
TEST(Transform, OutputsAtTheLineOfTheirOwnBlockLandWhereTheFirstPassCounted) {
    // 65535 bytes and a NUL make exactly 65536, which is 64 KiB, and 65536 bytes with theirs make
    // one too many. Plain letters keep their length in both directions, so the same texts test
    // both. Different letters show an output that landed in another's place.
    const std::string below(65535, 'b'), at(65536, 'a');
    EntityBuilder in;
    in.set(&Entity::requestBody, below)
        .set(&Entity::buffer, at)
        .set(&Entity::responseBody, below)
        .set(&Entity::searchPath, at)
        .set(&Entity::requestHeadersBlock, "x%2By");
    for (dfe::Direction direction : {dfe::Direction::Decode, dfe::Direction::Encode}) {
        Converted c;
        c.result = dfe::transformEntity(in.get(), &c.out, direction, nullptr, nullptr);
        ASSERT_EQ(c.result, DFE_KIND_REQUEST_BODY | DFE_KIND_BUFFER | DFE_KIND_RESPONSE_BODY |
                                DFE_KIND_SEARCH_PATH | DFE_KIND_REQUEST_HEADERS_BLOCK |
                                DFE_FAULT_EMPTY_ENTITY_FIELD);
        const Entity &out = *c.out;
        for (const Buffer *b : {&out.requestBody, &out.responseBody}) {
            EXPECT_EQ(textOf(*b), below);
            EXPECT_TRUE(insideTheBlock(out, *b));
        }
        for (const Buffer *b : {&out.buffer, &out.searchPath}) {
            EXPECT_EQ(textOf(*b), at);
            EXPECT_FALSE(insideTheBlock(out, *b));
            EXPECT_EQ(b->data[b->length], 0);
        }
        // This small field shows that the large ones did not disturb the places in the shared
        // block.
        EXPECT_TRUE(insideTheBlock(out, out.requestHeadersBlock));
        // Counts the outputs stored outside the block: buffer and searchPath.
        EXPECT_EQ(reinterpret_cast<const dfe::BlockTrailer *>(c.out + 1)->ownBlocks, 2u);
    }
}

// A decode is placed by its input's length, which the first pass reserved
// before any check: an input over the line takes a block of its own even
// when its output would fit the block, and one at the line shares it.
TEST(Transform, ADecodeIsPlacedByItsInputsLength) {
    std::string over, at;
    for (int i = 0; i < 21846; ++i) over += "%2F";  // 65538 bytes, 21846 decoded
    // 65535 is 21845 * 3, so the cut falls between two escapes and the text stays valid. With its
    // NUL the length is exactly 64 KiB.
    at = over.substr(0, 65535);
    EntityBuilder in;
    in.set(&Entity::requestBody, over).set(&Entity::responseBody, at);
    Converted c;
    c.result = dfe::transformEntity(in.get(), &c.out, dfe::Direction::Decode, nullptr, nullptr);
    ASSERT_EQ(c.result, DFE_KIND_REQUEST_BODY | DFE_KIND_RESPONSE_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    // The output is only 21846 bytes long, a third of the input, and would have fitted the shared
    // block easily.
    EXPECT_EQ(textOf(c.out->requestBody), std::string(21846, '/'));
    EXPECT_FALSE(insideTheBlock(*c.out, c.out->requestBody));
    EXPECT_EQ(textOf(c.out->responseBody), std::string(21845, '/'));
    EXPECT_TRUE(insideTheBlock(*c.out, c.out->responseBody));
    EXPECT_EQ(reinterpret_cast<const dfe::BlockTrailer *>(c.out + 1)->ownBlocks, 1u);
}

// The first pass remembers the counts of a limited number of encodings;
// those after them are counted again, and every one lands in its place.
TEST(Transform, AnEncodeOfFourHundredHeadersGivesEachItsOwnEncoding) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (int i = 0; i < 400; ++i) {
        // Lengths and numbers of escapes vary from header to header, so a count used for the wrong
        // one would show. For i = 8 the value is three v and three times " /": 9 bytes that encode
        // to 3 + 3 * 6 = 21.
        std::string value(static_cast<size_t>(i % 7) * 3, 'v');
        for (int j = 0; j < i % 5; ++j) value += " /";
        // Every eleventh name is empty, beginning with the first, which makes the list fail while
        // its other parts still convert.
        headers.push_back({i % 11 == 0 ? "" : "X-" + std::to_string(i), value});
    }
    EntityBuilder in;
    in.setList(&Entity::requestHeaders, headers).set(&Entity::requestBody, "a b");
    Converted c;
    c.result = dfe::transformEntity(in.get(), &c.out, dfe::Direction::Encode, nullptr, nullptr);
    // The kind of the request headers is absent because of the empty names. The body converts and
    // keeps its own.
    EXPECT_EQ(c.result, DFE_FAULT_CONVERSION_FAILED | DFE_KIND_REQUEST_BODY |
                            DFE_FAULT_EMPTY_ENTITY_FIELD);
    // Encodes one text on its own, apart from any Entity, to get the bytes expected in the list.
    // An empty text is answered beforehand, as its result would be a fault and not the kind
    // checked here. The output is a block that the caller has to free.
    auto encoded = [](const std::string &text) {
        if (text.empty()) return std::string();
        Buffer input = bufferOf(text), output{nullptr, 0};
        dfe::OwnBlocks memory;
        EXPECT_EQ(dfe::encodeBuffer(&input, &output, DFE_KIND_REQUEST_HEADER, memory),
                  DFE_KIND_REQUEST_HEADER);
        std::string bytes = textOf(output);
        std::free(output.data);
        return bytes;
    };
    for (size_t j = 0; j < headers.size(); ++j) {
        const ConvertedPair &pair = convertedAt(c.out->requestHeaders, j);
        EXPECT_EQ(textOf(pair.name), encoded(headers[j].first)) << j;
        EXPECT_EQ(textOf(pair.value), encoded(headers[j].second)) << j;
        // A value is empty where i divides by both 7 and 5, so at 0, 35, 70 and so on, and its
        // flag is then 0.
        EXPECT_EQ(pair.valueConverted, headers[j].second.empty() ? 0 : 1) << j;
    }
    EXPECT_EQ(c.out->requestHeaders[headers.size()], nullptr);
}

}  // namespace
