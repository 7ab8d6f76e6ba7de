#include "writing/script_text.h"

namespace dfe_convert {
namespace {

// The escape of the character that starts at json[i], or null.
const char *escapeAt(const std::string &json, std::size_t i) {
    switch (json[i]) {
        case '<': return "\\u003c";
        case '>': return "\\u003e";
        case '&': return "\\u0026";
        case '\xE2':
            if (json.compare(i, 3, "\xE2\x80\xA8") == 0) return "\\u2028";
            if (json.compare(i, 3, "\xE2\x80\xA9") == 0) return "\\u2029";
            return nullptr;
        default: return nullptr;
    }
}

}  // namespace

void makeScriptSafe(std::string &json, std::size_t from) {
    static const char kStarts[] = "<>&\xE2";
    std::size_t i = json.find_first_of(kStarts, from);
    if (i == std::string::npos) return;
    // Only the tail from the first escape is rebuilt: `json` may hold the
    // text of earlier entries before `from`.
    const std::size_t first = i;
    std::string safe;
    safe.reserve(json.size() - first + 64);
    std::size_t plain = first;  // start of the text not yet copied
    for (; i != std::string::npos; i = json.find_first_of(kStarts, i + 1)) {
        const char *escape = escapeAt(json, i);
        if (escape == nullptr) continue;
        safe.append(json, plain, i - plain);
        safe += escape;
        // '<', '>' and '&' are one byte; the line separators three.
        plain = i + (json[i] == '\xE2' ? 3 : 1);
    }
    safe.append(json, plain, std::string::npos);
    json.resize(first);
    json += safe;
}

}  // namespace dfe_convert
