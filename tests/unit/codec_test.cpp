/*
 * Checks the URL decoder and encoder by result code and exact output bytes, over fixed cases,
 * random data, very large inputs and input that ends at unreadable memory. Most tests go through
 * run(), which calls one converter with a chosen chunk size and passes the result to outcome(),
 * where the terminator is checked and the output freed. The program also defines libcurl's escape
 * and unescape functions itself, forwarding each call and recording the longest input in a shared
 * counter. A test that reads that counter must reset it first.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "support/entity_builder.h"
#include "urlencoding/url_codec.h"

using namespace testing_support;

namespace {

// A successful conversion returns the kind it was given, so this is also the expected result of
// the valid cases.
constexpr int32_t kKind = DFE_KIND_REQUEST_BODY;

struct Converted {
    int32_t result;
    std::string bytes;
    bool outputEmpty;  // (null, 0)
};

// Takes over the output: its bytes are copied into the result before the block is freed, so
// callers have nothing to release.
Converted outcome(int32_t result, Buffer out) {
    Converted c{result, textOf(out), out.data == nullptr && out.length == 0};
    if (out.data != nullptr) {
        EXPECT_EQ(out.data[out.length], 0) << "output must end in NUL";
        // Holds for both directions: a decoded NUL ends the output, and an encoded one is written
        // as "%00".
        EXPECT_EQ(std::memchr(out.data, 0, out.length), nullptr) << "only the last byte is NUL";
    }
    std::free(out.data);
    return c;
}

using Converter = int32_t (*)(const Buffer *, Buffer *, int32_t, dfe::FieldMemory &, size_t);

// With libcurl handed at most `chunk` input bytes a call.
Converted run(Converter converter, std::string_view input,
              size_t chunk = dfe::kDefaultCodecChunkSize) {
    Buffer in = bufferOf(input);
    Buffer out{nullptr, 0};
    dfe::OwnBlocks memory;
    return outcome(converter(&in, &out, kKind, memory, chunk), out);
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
        // A refused input must leave no partial output behind, not even an empty allocated block.
        EXPECT_TRUE(got.outputEmpty);
    }
}

// Valid input is narrower than what an unescaper would take. "%41" is refused because it escapes a
// letter, and "a/b" because '/' has to be escaped, while marks such as '-' pass both plain and as
// "%2d". "a%00b" is valid, but its output ends at the NUL.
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

// A blank becomes "%20" and not '+', although the decoder reads both as a blank. A '%' in the
// input is plain data, so "%2D" becomes "%252D".
INSTANTIATE_TEST_SUITE_P(
    Cases, Encode,
    ::testing::Values(Case{"a b", kKind, "a%20b"}, Case{"a+b", kKind, "a%2Bb"},
                      Case{"x-y_z.w~v", kKind, "x-y_z.w~v"}, Case{"/", kKind, "%2F"},
                      Case{std::string(1, '\0'), kKind, "%00"}, Case{"\xE9", kKind, "%E9"},
                      Case{"%2D", kKind, "%252D"},
                      Case{"key=v&x=\xFF", kKind, "key%3Dv%26x%3D%FF"}));

TEST(Codec, EmptyInputOfEitherFormIsAnEmptyField) {
    uint8_t byte = 'a';
    // A null pointer counts as empty even with a length of 5, so the length alone must not lead to
    // a read.
    const Buffer empties[] = {{nullptr, 0}, {&byte, 0}, {nullptr, 5}};
    for (Converter converter : {dfe::decodeBuffer, dfe::encodeBuffer}) {
        for (const Buffer &in : empties) {
            // The old pointer refers to a stack variable, so the converter has to overwrite it
            // without freeing it.
            Buffer out{&byte, 7};  // cleared, whatever it held
            dfe::OwnBlocks memory;
            EXPECT_EQ(converter(&in, &out, kKind, memory, dfe::kDefaultCodecChunkSize),
                      DFE_FAULT_EMPTY_ENTITY_FIELD);
            EXPECT_EQ(out.data, nullptr);
            EXPECT_EQ(out.length, 0u);
        }
    }
}

TEST(Codec, RoundTripOfRandomBytesGivesThemBack) {
    // The fixed seed gives the same 500 inputs in every run, so a failure can be repeated.
    std::mt19937 random(20261221);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(1 + random() % 300, '\0');
        // NUL is left out because it would not survive the round trip: it encodes to "%00", and
        // decoding that ends the output there.
        for (char &c : bytes) c = static_cast<char>(1 + random() % 255);  // no NUL
        Converted encoded = run(dfe::encodeBuffer, bytes);
        ASSERT_EQ(encoded.result, kKind);
        EXPECT_EQ(encoded.bytes.find('+'), std::string::npos);
        Converted decoded = run(dfe::decodeBuffer, encoded.bytes);
        ASSERT_EQ(decoded.result, kKind);
        ASSERT_EQ(decoded.bytes, bytes);
    }
}

// The longest input libcurl was handed since the last reset: libcurl's own
// calls, watched from here.
std::atomic<int> longestHanded{0};

// Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop tries again
// only while this length is still the larger one.
void hand(int length) {
    int seen = longestHanded.load();
    while (length > seen && !longestHanded.compare_exchange_weak(seen, length)) {
    }
}

}  // namespace

// Defined in the program with C linkage, this is found before libcurl's own function of that name,
// and RTLD_NEXT then looks up the real one. It has to stand outside the unnamed namespace, or
// calls from elsewhere would not reach it.
extern "C" char *curl_easy_unescape(CURL *handle, const char *text, int length, int *produced) {
    using Unescape = char *(*)(CURL *, const char *, int, int *);
    static const auto real = reinterpret_cast<Unescape>(dlsym(RTLD_NEXT, "curl_easy_unescape"));
    hand(length);
    return real(handle, text, length, produced);
}

extern "C" char *curl_easy_escape(CURL *handle, const char *text, int length) {
    using Escape = char *(*)(CURL *, const char *, int);
    static const auto real = reinterpret_cast<Escape>(dlsym(RTLD_NEXT, "curl_easy_escape"));
    // One-byte escapes, such as those made while the format checker is built, are recorded here
    // too, but they cannot raise a maximum of 4.
    hand(length);
    return real(handle, text, length);
}

namespace {

// Small chunks reach the edges where the input is handed to libcurl in parts.
class SmallChunks : public ::testing::Test {
protected:
    // Four bytes hold one escape and one more character, so short inputs already put an escape
    // before, on and after an edge.
    static Converted decode(std::string_view input) {
        return run(dfe::decodeBuffer, input, 4);
    }
    static Converted encode(std::string_view input) {
        return run(dfe::encodeBuffer, input, 4);
    }
};

TEST_F(SmallChunks, EscapesAcrossAChunkEdgeDecodeWhole) {
    // The escapes meet the edge in different places: a cut after four bytes would split "ab%C3"
    // inside its escape and "abc%2Fd" right after the '%', while in "abcd%2F" the escape starts
    // exactly on the edge. "ab%41" is invalid, so both runs must give empty output.
    for (const char *input : {"ab%41", "a%2Fb%2F", "ab%C3%A9+z", "%2F%2F%2F%2F", "abc+%2B+",
                              "abcd%2F", "abc%2Fd", "ab%2Fcd"}) {
        const std::string expected = run(dfe::decodeBuffer, input).bytes;
        Converted got = decode(input);
        EXPECT_EQ(got.bytes, expected) << input;
    }
    EXPECT_EQ(decode("abc%2Fdef%3D").bytes, "abc/def=");
}

// libcurl is never handed more than a chunk, one byte past it included,
// and a field of one chunk goes in one call.
TEST_F(SmallChunks, LibcurlIsHandedAtMostAChunk) {
    // "abcde" needs a second call for its last byte. Decoding "ab%2Fc" has to stop after "ab" to
    // keep the escape whole, then hands over "%2Fc"; encoding may cut anywhere and hands over
    // "ab%2" first.
    for (const char *input : {"abcd", "abcde", "ab%2Fc"}) {
        longestHanded = 0;
        EXPECT_EQ(decode(input).result, kKind) << input;
        EXPECT_EQ(longestHanded.load(), 4) << input;
        // Reset again so that the encoder is measured by itself and not by what the decoder
        // reached.
        longestHanded = 0;
        EXPECT_EQ(encode(input).result, kKind) << input;
        EXPECT_EQ(longestHanded.load(), 4) << input;
    }
}

TEST_F(SmallChunks, ANulInALaterChunkEndsTheOutput) {
    Converted got = decode("abcdefgh%00ijkl");
    EXPECT_EQ(got.result, kKind);
    EXPECT_EQ(got.bytes, "abcdefgh");
    // The explicit length keeps the NUL and the 'h' after it, which a plain C string would lose.
    got = encode(std::string("abcdefg\0h", 9));
    EXPECT_EQ(got.bytes, "abcdefg%00h");
}

TEST_F(SmallChunks, AnInvalidTokenInALaterChunkRejectsTheWhole) {
    // The blank comes after "%00", where the output would already have ended. It still rejects the
    // field, so the format check covers the whole input and not just the part that yields output.
    Converted got = decode("abcdefgh%00ij kl");
    EXPECT_EQ(got.result, DFE_FAULT_INCORRECT_INPUT_FORMAT);
    EXPECT_TRUE(got.outputEmpty);
}

// A chunk must hold one '%HH': smaller sizes are taken as 3.
TEST_F(SmallChunks, ChunksTooSmallForAnEscapeAreTakenAsThree) {
    for (size_t chunk : {0u, 1u, 2u}) {
        EXPECT_EQ(run(dfe::decodeBuffer, "%2F%2Fa+b%41", chunk).result,
                  DFE_FAULT_INCORRECT_INPUT_FORMAT);
        EXPECT_EQ(run(dfe::decodeBuffer, "%2F%2Fa+b%3D", chunk).bytes, "//a b=") << chunk;
        EXPECT_EQ(run(dfe::encodeBuffer, "a/b c", chunk).bytes, "a%2Fb%20c") << chunk;
    }
}

TEST_F(SmallChunks, EncodingIsTheSameInPieces) {
    std::string bytes;
    // Each byte value but NUL, which would cut the decoded text short in the last check.
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    Converted pieces = encode(bytes);
    Converted whole = run(dfe::encodeBuffer, bytes);
    EXPECT_EQ(pieces.bytes, whole.bytes);
    EXPECT_EQ(run(dfe::decodeBuffer, whole.bytes).bytes, bytes);
}

TEST(LargeBuffers, EightMegabytesOfEscapedBytesEncode) {
    // A single libcurl call refuses an escape this large.
    std::string bytes(8u << 20, '/');
    Converted got = run(dfe::encodeBuffer, bytes);
    ASSERT_EQ(got.result, kKind);
    // '/' becomes the three bytes "%2F", so 8 MiB of input gives 24 MiB of output.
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
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 64 MiB.
    EXPECT_TRUE(decoded.bytes == bytes);
}

TEST(LargeBuffers, FourMegabytesOfPlusSignsDecodeToBlanks) {
    // libcurl's unescape leaves '+' as it is, so turning it into a blank is the codec's own work.
    Converted got = run(dfe::decodeBuffer, std::string(4u << 20, '+'));
    ASSERT_EQ(got.result, kKind);
    EXPECT_TRUE(got.bytes == std::string(4u << 20, ' '));
}

// Input that ends right at the end of readable memory, a page with no
// access after it: a check that read one byte past its `length` would fault.
class AtTheEndOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
        // A fatal failure in SetUp keeps the test body from running on memory that was not mapped.
        ASSERT_NE(pages, MAP_FAILED);
        memory = static_cast<uint8_t *>(pages);
        // Only the second page loses its access rights; the text is placed against the end of the
        // first.
        ASSERT_EQ(mprotect(memory + page, page, PROT_NONE), 0);
    }
    void TearDown() override { munmap(memory, 2 * page); }

    // The text copied so that its last byte is the last readable one.
    Buffer placed(const std::string &text) {
        // The text must fit in one page, and the next call overwrites it. No NUL follows it, and
        // the returned Buffer points into the mapping, so it must not be passed to free().
        uint8_t *at = memory + page - text.size();
        std::memcpy(at, text.data(), text.size());
        return Buffer{at, static_cast<uint32_t>(text.size())};
    }

    size_t page = 0;
    uint8_t *memory = nullptr;
};

TEST_F(AtTheEndOfMemory, AnEscapeCutShortIsRefusedWithoutReadingPastIt) {
    // Several lengths lie close to 16 and just above 32, so a check that reads in blocks meets the
    // ending at different offsets.
    for (size_t length : {2u, 3u, 4u, 15u, 16u, 17u, 18u, 33u, 34u, 35u, 36u, 64u, 100u, 1000u}) {
        for (const char *ending : {"%2", "%", "%21"}) {
            // Without this, the two-byte length with "%21" would make the subtraction below wrap
            // round to a huge size.
            if (std::strlen(ending) > length) continue;
            const std::string text = std::string(length - std::strlen(ending), 'a') + ending;
            const bool valid = std::strcmp(ending, "%21") == 0;
            const Buffer in = placed(text);
            Buffer out{nullptr, 0};
            dfe::OwnBlocks memory;
            EXPECT_EQ(dfe::decodeBuffer(&in, &out, kKind, memory),
                      valid ? kKind : DFE_FAULT_INCORRECT_INPUT_FORMAT)
                << text;
            std::free(out.data);
            EntityBuilder builder;
            // A shallow copy, so putting the mapped bytes in requestBody leaves the builder's own
            // entity as it was.
            Entity entity = *builder.get();
            entity.requestBody = in;
            Entity *converted = nullptr;
            // The same input goes through the library's entry point, whose result combines the
            // bits of several fields. The mask keeps the request body's kind and the low ten bits,
            // where the empty-field fault is expected whether or not the body is valid.
            EXPECT_EQ(convertTo(&entity, &converted, nullptr, nullptr) & (kKind | 0x3FF),
                      (valid ? kKind : DFE_FAULT_INCORRECT_INPUT_FORMAT) |
                          DFE_FAULT_EMPTY_ENTITY_FIELD)
                << text;
            // Runs for refused input as well, since convertTo may have handed back an entity
            // either way.
            release(converted);
        }
    }
}

}  // namespace
