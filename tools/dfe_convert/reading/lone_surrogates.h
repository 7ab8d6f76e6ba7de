// JSON escapes of lone surrogates, which the JSON parser refuses. Recorders
// write them: a byte b >= 0x80 that is not part of UTF-8 text becomes
// \udc80 + (b - 0x80) (Python's "surrogateescape"). An entry holding any is
// parsed from a copy in which each is the escape of a private-use character
// no text of the entry uses, of the same length so that every offset stays;
// strings read from it are then given back the bytes they stand for.
#ifndef DFE_CONVERT_LONE_SURROGATES_H
#define DFE_CONVERT_LONE_SURROGATES_H

#include <simdjson.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dfe_convert {

class LoneSurrogates {
public:
    // The copy of `json` to parse; nothing when `json` holds no lone
    // surrogate escape or uses every private-use block itself.
    static std::optional<LoneSurrogates> replaceIn(std::string_view json);

    // The bytes the JSON string `token` (its quotes included) stands for,
    // lone surrogate escapes as theirs; nothing when it is not a string.
    static std::optional<std::string> stringBytes(std::string_view token);
    // Whether JSON text holds a lone surrogate escape.
    static bool heldIn(std::string_view json);

    const simdjson::padded_string &text() const { return text_; }

    // `decoded`, a string the parser read from text(), with \udc80..\udcff
    // back as their bytes and any other lone surrogate as U+FFFD, which is
    // noted under `pointer`. Valid while this object is.
    std::string_view restore(std::string_view decoded, const std::string &pointer) const;

    // "at POINTER: ..." for each value that was given a U+FFFD.
    const std::vector<std::string> &warnings() const { return warnings_; }

private:
    LoneSurrogates(std::string text, char32_t base);

    simdjson::padded_string text_;
    char32_t base_;  // of the 129 markers: 128 bytes, then any other surrogate
    mutable std::deque<std::string> restored_;
    mutable std::vector<std::string> warnings_;
};

}  // namespace dfe_convert

#endif
