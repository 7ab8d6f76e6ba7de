/*
 * Copies an input text to an output in one forward pass, replacing chosen spans; `copied_` marks
 * how much of the input is already dealt with.
 */
#include "writing/json_splice.h"

#include <stdexcept>

namespace dfe_convert {

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view blanksBefore(std::string_view text, std::size_t at) {
    std::size_t begin = at;
    while (begin > 0 && isJsonBlank(text[begin - 1])) --begin;
    return text.substr(begin, at - begin);
}

std::string &JsonSplice::replace(std::size_t begin, std::size_t end) {
    // An empty span right at `copied_` passes, so text can be inserted directly behind a replaced
    // span.
    if (begin < copied_ || end < begin || end > input_.size())
        throw std::logic_error("JSON spans replaced out of order");
    out_.append(input_, copied_, begin - copied_);
    copied_ = end;
    return out_;
}

void JsonSplice::finish() {
    out_.append(input_, copied_, input_.size() - copied_);
    copied_ = input_.size();
}

}  // namespace dfe_convert
