/*
 * Builds repeatable test texts and caches them with their encodings. A kind and a size pick a
 * generator, its bytes are percent-encoded, and both texts stay in a map inside sample().
 * plusSample() goes through the same entry and adds the '+' form when it is first asked for. Each
 * generator starts its own Random from the same seed, so a kind and size give the same bytes
 * whatever ran before.
 */
#include "bench_inputs.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace bench {
namespace {

// xorshift64: fast, and the same sequence everywhere.
struct Random {
    // Must not be zero: the shifts and XORs map zero to zero, and the sequence would never leave
    // it.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

const char *const kWords[] = {"the",    "request", "value",  "encoding", "header", "body",
                              "session", "token",  "result", "stream",   "buffer", "client",
                              "server", "format",  "of",     "a",        "and",    "data"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Words, blanks, commas, full stops and line feeds.
std::string plainText(size_t size) {
    Random random;
    std::string text;
    // The last round overshoots by at most 9 bytes (an 8-letter word and a two-character mark,
    // added at size - 1), so 16 spare bytes avoid a reallocation.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += kWords[random.below(kWordCount)];
        size_t mark = random.below(16);
        text += mark == 0 ? ". " : mark == 1 ? ", " : mark == 2 ? ".\n" : " ";
    }
    text.resize(size);
    return text;
}

// Form fields as a user types them: blanks, digits, addresses, paths, and
// some two-byte UTF-8 letters.
std::string formData(size_t size) {
    const char *const values[] = {"Ann O'Neil", "ann.oneil@example.org", "42", "/docs/a b/c.txt",
                                  "caf\xC3\xA9 cr\xC3\xA8me", "yes", "3.14 + 2 = 5.14",
                                  "price=10&qty=2", "line one\r\nline two", "x_y-z~w"};
    Random random;
    std::string text;
    text.reserve(size + 64);
    for (size_t field = 0; text.size() < size; ++field) {
        if (field != 0) text += '&';
        text += "field" + std::to_string(field % 50) + '=';
        text += values[random.below(sizeof values / sizeof values[0])];
    }
    // The cut may fall inside a field or between the two bytes of a UTF-8 letter; the encoders
    // work byte by byte and do not mind.
    text.resize(size);
    return text;
}

std::string binary(size_t size) {
    Random random;
    std::string bytes(size, '\0');
    // below(255) gives 0 to 254, so the bytes run from 1 to 255 and NUL never occurs.
    for (char &b : bytes) b = static_cast<char>(1 + random.below(255));
    return bytes;
}

bool isUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

const char *inputKindName(InputKind kind) {
    switch (kind) {
    case InputKind::PlainText: return "plain";
    case InputKind::FormData: return "form";
    case InputKind::Binary: return "binary";
    }
    return "?";
}

std::string makeInput(InputKind kind, size_t size) {
    switch (kind) {
    case InputKind::PlainText: return plainText(size);
    case InputKind::FormData: return formData(size);
    case InputKind::Binary: return binary(size);
    }
    return {};
}

std::string percentEncode(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    // Read as unsigned so that 0xC3 gives the digits C and 3; a negative char would index outside
    // the digit table.
    for (unsigned char c : bytes) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string plusEncode(std::string_view bytes) {
    std::string encoded = percentEncode(bytes), out;
    out.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        // A '%' of the input was written "%25", so "%20" here can only be an encoded blank.
        if (encoded.compare(i, 3, "%20") == 0) {
            out += '+';
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

const Sample &plusSample(InputKind kind, size_t size) {
    Sample &s = const_cast<Sample &>(sample(kind, size));
    if (s.plusEncoded.empty()) s.plusEncoded = plusEncode(s.plain);
    return s;
}

const Sample &sample(InputKind kind, size_t size) {
    static std::map<std::pair<InputKind, size_t>, std::unique_ptr<Sample>> made;
    // A new key gets a null slot. The Sample sits behind a pointer, so references handed out
    // earlier stay valid as the map grows.
    std::unique_ptr<Sample> &slot = made[{kind, size}];
    if (!slot) {
        slot = std::make_unique<Sample>();
        slot->plain = makeInput(kind, size);
        slot->encoded = percentEncode(slot->plain);
    }
    return *slot;
}

Buffer bufferOf(std::string_view bytes) {
    return Buffer{reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data())),
                  static_cast<uint32_t>(bytes.size())};
}

}  // namespace bench
