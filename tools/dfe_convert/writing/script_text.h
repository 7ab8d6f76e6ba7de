// JSON text made safe to stand inside an HTML <script> element.
#ifndef DFE_CONVERT_SCRIPT_TEXT_H
#define DFE_CONVERT_SCRIPT_TEXT_H

#include <cstddef>
#include <string>

namespace dfe_convert {

// Rewrites, from `from` on, every '<', '>' and '&' and every U+2028 and
// U+2029 of JSON text as its \uXXXX escape. Outside strings JSON has none
// of them, so the value stays the same while no text can end the element
// ("</script>"), open a comment ("<!--") or end a line of script.
void makeScriptSafe(std::string &json, std::size_t from = 0);

}  // namespace dfe_convert

#endif
