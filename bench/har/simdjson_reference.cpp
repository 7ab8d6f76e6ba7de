// The yardstick of bench/har/run.sh: what simdjson alone does with a HAR
// file on one thread. It reads the file, minifies it to stdout and builds the
// DOM of the whole document; dfe-convert reads, parses and writes as much,
// and converts besides.
//   simdjson_reference FILE
#include <simdjson.h>

#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: simdjson_reference FILE\n");
        return 2;
    }
    simdjson::padded_string text;
    if (simdjson::padded_string::load(argv[1]).get(text) != simdjson::SUCCESS) {
        std::fprintf(stderr, "simdjson_reference: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::unique_ptr<char[]> minified(new char[text.size()]);
    std::size_t minifiedSize = 0;
    if (simdjson::minify(text.data(), text.size(), minified.get(), minifiedSize) != simdjson::SUCCESS) {
        std::fprintf(stderr, "simdjson_reference: %s does not minify\n", argv[1]);
        return 1;
    }
    std::fwrite(minified.get(), 1, minifiedSize, stdout);
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    const simdjson::error_code error = parser.parse(text).get(document);
    if (error != simdjson::SUCCESS) {
        std::fprintf(stderr, "simdjson_reference: %s\n", simdjson::error_message(error));
        return 1;
    }
    return document.is_object() ? 0 : 1;
}
