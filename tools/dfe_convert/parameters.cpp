/*
 * Cuts parameters, queries and header blocks out of or into plain text without decoding any bytes.
 * splitParameters and headerBlockOf return copies, while queryOf returns a view that is valid only
 * as long as the URL's bytes.
 */
#include "parameters.h"

#include <cctype>

namespace dfe_convert {

std::vector<NamedBytes> splitParameters(std::string_view text) {
    std::vector<NamedBytes> pairs;
    std::size_t start = 0;
    // A start equal to the size is still a valid place to search and gives an empty part, which is
    // skipped. After the last part start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (!part.empty()) {
            const std::size_t equals = part.find('=');
            if (equals == std::string_view::npos) pairs.push_back({std::string(part), std::string()});
            else
                pairs.push_back({std::string(part.substr(0, equals)), std::string(part.substr(equals + 1))});
        }
        start = end + 1;
    }
    return pairs;
}

bool isFormMimeType(std::string_view mimeType) {
    static const std::string_view kForm = "application/x-www-form-urlencoded";
    std::size_t i = 0;
    while (i < mimeType.size() && mimeType[i] == ' ') ++i;
    // Guards the indexing below, which reads kForm.size() characters from i.
    if (mimeType.size() - i < kForm.size()) return false;
    for (std::size_t k = 0; k < kForm.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(mimeType[i + k])) != kForm[k]) return false;
    i += kForm.size();
    while (i < mimeType.size() && mimeType[i] == ' ') ++i;
    // Only the end or a ';' may follow, so a longer type that merely begins with this name is
    // refused.
    return i == mimeType.size() || mimeType[i] == ';';
}

std::string_view queryOf(std::string_view url, bool *found) {
    // The fragment goes first, so the '?' in "/a#b?c" does not start a query.
    const std::string_view withoutFragment = url.substr(0, url.find('#'));
    const std::size_t question = withoutFragment.find('?');
    if (found != nullptr) *found = question != std::string_view::npos;
    // "/a?" also yields an empty view; only found tells the two apart.
    if (question == std::string_view::npos) return std::string_view();
    return withoutFragment.substr(question + 1);
}

std::string headerBlockOf(const std::vector<NamedBytes> &headers) {
    std::string block;
    for (const NamedBytes &header : headers) {
        // Each header adds at least ": ", so the block is empty only before the first one, and no
        // CR LF ends the block.
        if (!block.empty()) block += "\r\n";
        block += header.name + ": " + header.value;
    }
    return block;
}

}  // namespace dfe_convert
