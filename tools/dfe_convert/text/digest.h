// A short fingerprint of bytes: what a later run compares to tell whether a
// value it wrote has been changed since, whatever a JSON tool did to its
// escapes in between.
#ifndef DFE_CONVERT_DIGEST_H
#define DFE_CONVERT_DIGEST_H

#include <cstdint>
#include <string>
#include <string_view>

namespace dfe_convert {

// FNV-1a over 64 bits, fed piece by piece. Not a defence against anyone
// forging a value, only against an edit passing for no edit by chance.
class Digest {
public:
    Digest &add(std::string_view bytes) {
        for (const char c : bytes) add(c);
        return *this;
    }
    Digest &add(char c) {
        hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
        return *this;
    }
    uint64_t value() const { return hash_; }
    // 16 lowercase hex digits.
    std::string text() const { return hex(hash_); }
    static std::string hex(uint64_t value);

private:
    uint64_t hash_ = 0xcbf29ce484222325u;
};

inline std::string digestOf(std::string_view bytes) { return Digest().add(bytes).text(); }

}  // namespace dfe_convert

#endif
