#include <gtest/gtest.h>

#include <stdexcept>

#include "interface/entity_transform.h"
#include "support/entity_builder.h"

using namespace testing_support;

namespace {

struct Converted {
    int32_t result;
    Entity *out = nullptr;
    ~Converted() { dfe::releaseEntity(out); }
};

void decode(const EntityBuilder &in, Converted &c, ConversionReporter *reporter = nullptr) {
    c.result = dfe::transformEntity(in.get(), &c.out, dfe::Direction::Decode, nullptr, reporter);
}

bool isZeroed(const Entity &e) {
    Entity zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&e, &zero, sizeof zero) == 0;
}

TEST(Transform, AnEntityWithEveryFieldEmptyIsAnEmptyField) {
    EntityBuilder in;
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_FAULT_EMPTY_ENTITY_FIELD);
    ASSERT_NE(c.out, nullptr);
    EXPECT_TRUE(isZeroed(*c.out));
}

TEST(Transform, ARequestBodyAloneCarriesItsKindAndEmptyField) {
    EntityBuilder in;
    in.set(&Entity::requestBody, "a+b");
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(textOf(c.out->requestBody), "a b");
    EXPECT_EQ(c.out->requestBody.length, 3u);
}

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
    EXPECT_EQ(c.out->requestCookies[1], nullptr);
}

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
    in.setList(&Entity::spareList, {{"not encoded", "at all"}});
    Converted c;
    decode(in, c);
    EXPECT_EQ(c.result, DFE_FAULT_EMPTY_ENTITY_FIELD);
    EXPECT_EQ(c.out->spareList, nullptr);
}

TEST(Transform, NoInputEntityIsWrongUsageAndLeavesTheOutputAlone) {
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
    EXPECT_EQ(textOf(out->searchPath), "q%3Da%20b%26x%3D%2F");
    EXPECT_EQ(textOf(convertedAt(out->requestHeaders, 0).value), "text%2Fhtml%3B%20charset%3Dutf-8");
    dfe::releaseEntity(out);
}

// Outputs too large to share the block of the others keep blocks of their
// own; both kinds end in their NUL and release frees them all.
TEST(Transform, LargeFieldsBesideSmallOnesConvertBothWays) {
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
    EXPECT_EQ(c.out->responseBody.data[c.out->responseBody.length], 0);
    EXPECT_EQ(textOf(c.out->buffer), "x+y");
    EXPECT_EQ(textOf(convertedAt(c.out->responseHeaders, 0).value), big);
    EXPECT_EQ(textOf(convertedAt(c.out->responseHeaders, 1).value), "s");

    Converted e;
    e.result = dfe::transformEntity(in.get(), &e.out, dfe::Direction::Encode, nullptr, nullptr);
    EXPECT_EQ(e.result, kinds);
    EXPECT_EQ(textOf(e.out->responseBody), big + "%2Bb");
    EXPECT_EQ(e.out->responseBody.data[e.out->responseBody.length], 0);
    EXPECT_EQ(textOf(e.out->buffer), "x%252By");
    EXPECT_EQ(textOf(convertedAt(e.out->responseHeaders, 0).value), big);
}

TEST(Release, AcceptsNullAndAZeroedEntity) {
    dfe::releaseEntity(nullptr);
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
    EntityBuilder in;
    in.set(&Entity::requestBody, "a+b")
        .set(&Entity::searchPath, "%zz")
        .setList(&Entity::requestHeaders, {{"Accept", "a%2Fb"}});
    using Conversion = int32_t (*)(const Entity *, Entity **, void *, ConversionReporter *);
    for (Conversion convert : {convertTo, convertFrom}) {
        for (bool reporterThrows : {true, false}) {
            Entity *quiet = nullptr;
            const int32_t expected = convert(in.get(), &quiet, nullptr, nullptr);
            ThrowingReporter reporter(reporterThrows);
            Entity *out = nullptr;
            setLoggerCallback(throwingLogger);
            const int32_t result = convert(in.get(), &out, nullptr, &reporter);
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

}  // namespace
