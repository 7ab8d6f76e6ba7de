// Writes a synthetic HAR 1.2 document to stdout, the same bytes on every run:
//   har_generator entries N    N entries of typical encoded traffic, ~6 KB each
//   har_generator body MIB     one entry whose response body is MIB MiB, base64
// The entries carry what real recordings carry: an encoded query, headers,
// cookies, a form body, a text or binary response.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fixed linear congruential sequence: varied text, identical across runs.
struct Sequence {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    // Unsigned overflow wraps, which gives the modulus of 2^64. The low bits of such a sequence
    // repeat after short periods, so the result comes from the upper 31. bound must not be zero.
    unsigned next(unsigned bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state >> 33) % bound);
    }
};

// The words are already percent-encoded and hold no quote, backslash or control character, so they
// can go into JSON strings unescaped. A new word must keep to that.
const char *const kWords[] = {
    "caf%C3%A9", "au", "lait", "J%C3%BCrgen", "M%C3%BCller", "Gr%C3%BC%C3%9Fe", "a%2Bb",
    "100%25", "%E2%82%AC", "sign", "Z%C3%BCrich", "na%C3%AFve", "r%C3%A9sum%C3%A9", "plain",
};

// length is a minimum: words are added whole, so no escape is split, and the result exceeds it by
// at most 16 characters. Each word advances the shared sequence, so a change to one field's length
// alters the text generated after it.
std::string encodedWords(Sequence &sequence, std::size_t length, char separator) {
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) text += separator;
        text += kWords[sequence.next(sizeof kWords / sizeof kWords[0])];
    }
    return text;
}

std::string base64(const std::string &bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups of three: 1 byte reserves 4 characters, 4 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The casts to unsigned char stop bytes from 0x80 up from being sign-extended over the
        // rest of the group. A lone "M" (0x4D) gives the group 0x4D0000, indexes 19 and 16, and so
        // "TQ==".
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

// Writes name and value as they are, so neither may need JSON escaping. last leaves out the comma,
// which JSON forbids after the final element.
void pair(std::string &out, const char *name, const std::string &value, bool last = false) {
    out += "{\"name\": \"";
    out += name;
    out += "\", \"value\": \"";
    out += value;
    out += last ? "\"}" : "\"}, ";
}

// An empty form selects GET, a bodySize of 0 and no postData; any other text makes a POST that
// carries it.
std::string request(Sequence &sequence, unsigned index, const std::string &form) {
    const std::string query = "q=" + encodedWords(sequence, 60, '+') + "&page=" +
                              std::to_string(index) + "&tag=" + encodedWords(sequence, 20, '+');
    std::string out = "\"request\": {\"method\": \"" + std::string(form.empty() ? "GET" : "POST") +
                      "\", \"url\": \"http://127.0.0.1:8080/search?" + query +
                      "\", \"httpVersion\": \"HTTP/1.1\", \"cookies\": [";
    pair(out, "greeting", encodedWords(sequence, 30, '+'));
    pair(out, "session", std::to_string(index * 7919u), true);
    out += "], \"headers\": [";
    pair(out, "Host", "127.0.0.1:8080");
    pair(out, "User-Agent", "Mozilla/5.0 (X11; Linux x86_64) synthetic");
    pair(out, "Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    pair(out, "Accept-Language", "en-US,en;q=0.9");
    pair(out, "X-Display-Name", encodedWords(sequence, 40, '+'));
    pair(out, "Referer", "http://127.0.0.1:8080/?from=" + encodedWords(sequence, 40, '+'));
    pair(out, "Cookie", "greeting=" + encodedWords(sequence, 30, '+'), true);
    // In HAR, -1 stands for a size that is not known.
    out += "], \"queryString\": [], \"headersSize\": -1, \"bodySize\": " +
           std::to_string(form.size());
    if (!form.empty())
        out += ", \"postData\": {\"mimeType\": \"application/x-www-form-urlencoded\", \"text\": \"" +
               form + "\"}";
    return out + "}";
}

// text is inserted unescaped, so binary content must already be base64; the binary flag merely
// adds the "encoding" member that tells a reader to decode it.
std::string response(const std::string &mimeType, const std::string &text, bool binary) {
    std::string out = "\"response\": {\"status\": 200, \"statusText\": \"OK\", \"httpVersion\": "
                      "\"HTTP/1.1\", \"cookies\": [], \"headers\": [";
    pair(out, "Content-Type", mimeType);
    pair(out, "Cache-Control", "no-store");
    pair(out, "X-Note", "caf%C3%A9+au+lait", true);
    out += "], \"content\": {\"size\": " + std::to_string(text.size()) + ", \"mimeType\": \"" +
           mimeType + "\", \"text\": \"" + text + "\"";
    if (binary) out += ", \"encoding\": \"base64\"";
    return out + "}, \"redirectURL\": \"\", \"headersSize\": -1, \"bodySize\": -1}";
}

void writeEntry(const std::string &request, const std::string &response, unsigned index, bool last) {
    // The index becomes a time within one fixed hour: 3725 gives minute 2, second 5 and
    // millisecond 725, so "09:02:05.725". Minutes and seconds start over after 3600 entries.
    std::printf("{\"startedDateTime\": \"2024-05-02T09:%02u:%02u.%03uZ\", \"time\": 5, %s, %s, "
                "\"cache\": {}, \"timings\": {\"send\": 1, \"wait\": 3, \"receive\": 1}}%s\n",
                index / 60 % 60, index % 60, index % 1000, request.c_str(), response.c_str(),
                last ? "" : ",");
}

void writeHead() {
    std::printf("{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"har_generator\", "
                "\"version\": \"1\"}, \"entries\": [\n");
}

void writeTail() { std::printf("]}}\n"); }

void writeEntries(unsigned count) {
    Sequence sequence;
    writeHead();
    for (unsigned i = 0; i < count; ++i) {
        // Entries 0, 3, 6 and so on post a form; the others are GETs.
        const std::string form = i % 3 == 0 ? "name=" + encodedWords(sequence, 30, '+') +
                                                  "&comment=" + encodedWords(sequence, 900, '+')
                                            : std::string();
        // Entries 1, 5, 9 and so on have a binary response. Periods of 3 and 4 bring every pairing
        // of form and binary within 12 entries.
        const bool binary = i % 4 == 1;
        const std::string body = encodedWords(sequence, 4200, '&');
        // 3000 bytes become 4000 base64 characters without padding, close to the 4200 or more of a
        // text body.
        const std::string text = binary ? base64(body.substr(0, 3000)) : body;
        writeEntry(request(sequence, i, form),
                   response(binary ? "application/octet-stream" : "text/plain", text, binary), i,
                   i + 1 == count);
    }
    writeTail();
}

void writeBigBody(unsigned mebibytes) {
    Sequence sequence;
    // Widened before the shift, so that the product is not limited to 32 bits where size_t is
    // larger.
    const std::size_t size = static_cast<std::size_t>(mebibytes) << 20;
    // Generates one block of at least 4096 characters and doubles it, which is much quicker than
    // drawing every word: eight doublings reach 1 MiB.
    std::string body = encodedWords(sequence, 4096, '&');
    while (body.size() < size) body += body;
    // Cuts the overshoot to the exact size, perhaps inside an escape; 1 MiB then becomes 1398104
    // base64 characters.
    body.resize(size);
    writeHead();
    writeEntry(request(sequence, 0, std::string()),
               response("application/octet-stream", base64(body), true), 0, true);
    writeTail();
}

}  // namespace

int main(int argc, char **argv) {
    // strtoul answers 0 for text that does not start with a number, so such an argument and a
    // plain 0 both end in the usage message.
    const unsigned long count = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (argc == 3 && std::strcmp(argv[1], "entries") == 0 && count > 0) writeEntries(count);
    else if (argc == 3 && std::strcmp(argv[1], "body") == 0 && count > 0) writeBigBody(count);
    else {
        std::fprintf(stderr, "usage: har_generator entries N | body MIB\n");
        return 2;
    }
    // Output may still sit in the stdio buffer, so a failed flush, as on a full disk, is reported
    // as exit status 1; wrong usage gives 2.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
