// The JSON text of a recorded value copied to the output with some of its
// spans replaced: everything between the replaced spans is copied as it was
// read, byte for byte.
#ifndef DFE_CONVERT_JSON_SPLICE_H
#define DFE_CONVERT_JSON_SPLICE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace dfe_convert {

class JsonSplice {
public:
    JsonSplice(std::string_view input, std::string &out) : input_(input), out_(out) {}

    // Where `part`, a view into the input, begins.
    std::size_t offsetOf(std::string_view part) const {
        return static_cast<std::size_t>(part.data() - input_.data());
    }
    std::string_view input() const { return input_; }

    // Copies the input up to `begin` and passes over it up to `end`; answers
    // the output, for the caller to write what takes the span's place.
    // Spans come in the order of the input.
    std::string &replace(std::size_t begin, std::size_t end);
    std::string &insert(std::size_t at) { return replace(at, at); }
    // Copies the rest of the input.
    void finish();

private:
    std::string_view input_;
    std::string &out_;
    std::size_t copied_ = 0;
};

bool isJsonBlank(char c);

// The blanks that end right before text[at].
std::string_view blanksBefore(std::string_view text, std::size_t at);

}  // namespace dfe_convert

#endif
