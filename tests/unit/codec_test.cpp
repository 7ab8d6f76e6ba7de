#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/entity_builder.h"
#include "urlencoding/url_codec.h"

using namespace testing_support;

namespace {

constexpr int32_t kKind = DFE_KIND_REQUEST_BODY;

struct Converted {
    int32_t result;
    std::string bytes;
    bool outputEmpty;  // (null, 0)
};

Converted outcome(int32_t result, Buffer out) {
    Converted c{result, textOf(out), out.data == nullptr && out.length == 0};
    if (out.data != nullptr) {
        EXPECT_EQ(out.data[out.length], 0) << "output must end in NUL";
        EXPECT_EQ(std::memchr(out.data, 0, out.length), nullptr) << "only the last byte is NUL";
    }
    std::free(out.data);
    return c;
}

Converted run(FieldConverter converter, std::string_view input) {
    Buffer in = bufferOf(input);
    Buffer out{nullptr, 0};
    return outcome(converter(&in, &out, kKind, nullptr, nullptr), out);
}

using ChunkedConverter = int32_t (*)(const Buffer *, Buffer *, int32_t, size_t);

// With libcurl handed at most `chunk` input bytes a call.
Converted runInChunks(ChunkedConverter converter, std::string_view input, size_t chunk) {
    Buffer in = bufferOf(input);
    Buffer out{nullptr, 0};
    return outcome(converter(&in, &out, kKind, chunk), out);
}

struct Case {
    std::string input;
    int32_t result;
    std::string output;
};

void PrintTo(const Case &c, std::ostream *os) { *os << '\'' << c.input << '\''; }

class Decode : public ::testing::TestWithParam<Case> {};

TEST_P(Decode, GivesTheDocumentedBytesAndResult) {
    const Case &c = GetParam();
    Converted got = run(dfe::decodeBuffer, c.input);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.bytes, c.output);
    if (c.result != kKind) {
        EXPECT_TRUE(got.outputEmpty);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    ::testing::Values(Case{"a+b", kKind, "a b"}, Case{"%2d%2E", kKind, "-."},
                      Case{"%7e", kKind, "~"}, Case{"caf%C3%A9", kKind, "caf\xC3\xA9"},
                      Case{"a%00b", kKind, "a"}, Case{"%00", kKind, ""},
                      Case{"%2B", kKind, "+"}, Case{"+", kKind, " "},
                      Case{"Content-Type", kKind, "Content-Type"},
                      Case{"x-y_z.w~v", kKind, "x-y_z.w~v"},
                      Case{"%41", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"a b", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"a/b", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"%", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"abc%4", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"a%2", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"%zz", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{std::string("a\0b", 3), DFE_FAULT_INCORRECT_INPUT_FORMAT, ""},
                      Case{"\xE9", DFE_FAULT_INCORRECT_INPUT_FORMAT, ""}));

class Encode : public ::testing::TestWithParam<Case> {};

TEST_P(Encode, GivesTheDocumentedBytes) {
    const Case &c = GetParam();
    Converted got = run(dfe::encodeBuffer, c.input);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.bytes, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Encode,
    ::testing::Values(Case{"a b", kKind, "a%20b"}, Case{"a+b", kKind, "a%2Bb"},
                      Case{"x-y_z.w~v", kKind, "x-y_z.w~v"}, Case{"/", kKind, "%2F"},
                      Case{std::string(1, '\0'), kKind, "%00"}, Case{"\xE9", kKind, "%E9"},
                      Case{"%2D", kKind, "%252D"},
                      Case{"key=v&x=\xFF", kKind, "key%3Dv%26x%3D%FF"}));

TEST(Codec, EmptyInputOfEitherFormIsAnEmptyField) {
    uint8_t byte = 'a';
    const Buffer empties[] = {{nullptr, 0}, {&byte, 0}, {nullptr, 5}};
    for (FieldConverter converter : {dfe::decodeBuffer, dfe::encodeBuffer}) {
        for (const Buffer &in : empties) {
            Buffer out{&byte, 7};  // cleared, whatever it held
            EXPECT_EQ(converter(&in, &out, kKind, nullptr, nullptr), DFE_FAULT_EMPTY_ENTITY_FIELD);
            EXPECT_EQ(out.data, nullptr);
            EXPECT_EQ(out.length, 0u);
        }
    }
}

TEST(Codec, RoundTripOfRandomBytesGivesThemBack) {
    std::mt19937 random(20261221);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(1 + random() % 300, '\0');
        for (char &c : bytes) c = static_cast<char>(1 + random() % 255);  // no NUL
        Converted encoded = run(dfe::encodeBuffer, bytes);
        ASSERT_EQ(encoded.result, kKind);
        EXPECT_EQ(encoded.bytes.find('+'), std::string::npos);
        Converted decoded = run(dfe::decodeBuffer, encoded.bytes);
        ASSERT_EQ(decoded.result, kKind);
        ASSERT_EQ(decoded.bytes, bytes);
    }
}

// Small chunks reach the edges where the input is handed to libcurl in parts.
class SmallChunks : public ::testing::Test {
protected:
    static Converted decode(std::string_view input) {
        return runInChunks(dfe::decodeInChunks, input, 4);
    }
    static Converted encode(std::string_view input) {
        return runInChunks(dfe::encodeInChunks, input, 4);
    }
};

TEST_F(SmallChunks, EscapesAcrossAChunkEdgeDecodeWhole) {
    for (const char *input : {"ab%41", "a%2Fb%2F", "ab%C3%A9+z", "%2F%2F%2F%2F", "abc+%2B+",
                              "abcd%2F", "abc%2Fd", "ab%2Fcd"}) {
        const std::string expected = run(dfe::decodeBuffer, input).bytes;
        Converted got = decode(input);
        EXPECT_EQ(got.bytes, expected) << input;
    }
    EXPECT_EQ(decode("abc%2Fdef%3D").bytes, "abc/def=");
}

TEST_F(SmallChunks, ANulInALaterChunkEndsTheOutput) {
    Converted got = decode("abcdefgh%00ijkl");
    EXPECT_EQ(got.result, kKind);
    EXPECT_EQ(got.bytes, "abcdefgh");
    got = encode(std::string("abcdefg\0h", 9));
    EXPECT_EQ(got.bytes, "abcdefg%00h");
}

TEST_F(SmallChunks, AnInvalidTokenInALaterChunkRejectsTheWhole) {
    Converted got = decode("abcdefgh%00ij kl");
    EXPECT_EQ(got.result, DFE_FAULT_INCORRECT_INPUT_FORMAT);
    EXPECT_TRUE(got.outputEmpty);
}

TEST_F(SmallChunks, EncodingIsTheSameInPieces) {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    Converted pieces = encode(bytes);
    Converted whole = run(dfe::encodeBuffer, bytes);
    EXPECT_EQ(pieces.bytes, whole.bytes);
    EXPECT_EQ(run(dfe::decodeBuffer, whole.bytes).bytes, bytes);
}

// What an escaper that also escapes "-._~" gives comes back to the one rule;
// an escaped '%' followed by "2D" stays as it is.
TEST(Codec, EscapedMarksAreRestored) {
    const std::pair<const char *, std::string> cases[] = {
        {"a%2Db%5Fc%7Ed%2Ee", "a-b_c~d.e"},
        {"%252D%2D", "%252D-"},
        {"%2d", "%2d"},
    };
    for (const auto &[escaped, expected] : cases) {
        std::string out(expected.size(), '?');
        EXPECT_EQ(dfe::copyRestored(escaped, expected.size(), reinterpret_cast<uint8_t *>(&out[0]),
                                    kKind),
                  kKind)
            << escaped;
        EXPECT_EQ(out, expected) << escaped;
    }
    uint8_t room[4];
    EXPECT_EQ(dfe::copyRestored("%2Dab", 4, room, kKind), DFE_FAULT_ENGINE_FAILED);
}

TEST(LargeBuffers, EightMegabytesOfEscapedBytesEncode) {
    // A single libcurl call refuses an escape this large.
    std::string bytes(8u << 20, '/');
    Converted got = run(dfe::encodeBuffer, bytes);
    ASSERT_EQ(got.result, kKind);
    EXPECT_EQ(got.bytes.size(), bytes.size() * 3);
    EXPECT_EQ(got.bytes.substr(0, 6), "%2F%2F");
}

TEST(LargeBuffers, A64MegabyteBinaryBodyEncodesAndDecodesBack) {
    std::string bytes(64u << 20, '\0');
    std::mt19937 random(7);
    for (char &c : bytes) c = static_cast<char>(1 + random() % 255);
    Converted encoded = run(dfe::encodeBuffer, bytes);
    ASSERT_EQ(encoded.result, kKind);
    Converted decoded = run(dfe::decodeBuffer, encoded.bytes);
    ASSERT_EQ(decoded.result, kKind);
    EXPECT_TRUE(decoded.bytes == bytes);
}

TEST(LargeBuffers, FourMegabytesOfPlusSignsDecodeToBlanks) {
    Converted got = run(dfe::decodeBuffer, std::string(4u << 20, '+'));
    ASSERT_EQ(got.result, kKind);
    EXPECT_TRUE(got.bytes == std::string(4u << 20, ' '));
}

}  // namespace
