// A streaming JSON writer into a string: exact string escaping, commas and
// indentation kept by the writer, so callers only say what comes next.
#ifndef DFE_CONVERT_JSON_OUT_H
#define DFE_CONVERT_JSON_OUT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dfe_convert {

class JsonOut {
public:
    // indent 0 writes everything on one line.
    explicit JsonOut(std::string &out, int indent = 2, int depth = 0)
        : out_(out), indent_(indent), depth_(depth) {}

    JsonOut &beginObject();
    JsonOut &endObject();
    JsonOut &beginArray();
    JsonOut &endArray();
    JsonOut &key(std::string_view name);
    // The text must be UTF-8; see bytes() for anything else.
    JsonOut &string(std::string_view text);
    // A string when the bytes are UTF-8, else {"base64": "..."}.
    JsonOut &bytes(std::string_view data);
    // The bytes as a base64 string.
    JsonOut &base64(std::string_view data);
    JsonOut &null();
    // The value when it is there, else null: a recorded member may be missing.
    JsonOut &bytesOrNull(const std::optional<std::string> &data);
    JsonOut &numberOrNull(const std::optional<int64_t> &value);
    JsonOut &boolean(bool value);
    JsonOut &number(int64_t value);
    JsonOut &number(uint64_t value);
    JsonOut &number(double value);
    // Already-valid JSON text, written as one value.
    JsonOut &raw(std::string_view json);
    // What stands before a value (a comma, the line break and indentation)
    // that the caller writes itself, after this writer's text.
    JsonOut &separateValue();

private:
    void beforeValue();
    void newline();
    JsonOut &open(char bracket);
    JsonOut &close(char bracket);

    std::string &out_;
    int indent_;
    int depth_;
    bool afterKey_ = false;
    std::vector<bool> empty_;  // per open container: nothing written yet
};

// Appends to `out` the member `name` and the value `write` gives a writer
// for, laid out as `layout` (the blanks before another member of the same
// object) lays out that member: one line per value when the layout breaks
// lines, else all on one line.
template <typename Write>
void appendMemberLaidOut(std::string &out, std::string_view layout, std::string_view name, Write &&write) {
    const std::size_t lastLine = layout.rfind('\n');
    const bool indented = lastLine != std::string_view::npos;
    const int depth = indented ? static_cast<int>((layout.size() - lastLine - 1) / 2) : 0;
    JsonOut json(out, indented ? 2 : 0, depth);
    json.key(name);
    write(json);
}

// Appends `text` as a quoted JSON string.
void appendJsonString(std::string &out, std::string_view text);

}  // namespace dfe_convert

#endif
