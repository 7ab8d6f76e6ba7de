// har FILE: a HAR document, walked entry by entry, each entry parsed on its
// own where it is converted.
#include <simdjson.h>

#include <memory>
#include <optional>

#include "reading/har_scanner.h"
#include "reading/input_format.h"

namespace dfe_convert {
namespace {

// A parser that grew for one huge entry is not kept at that size.
constexpr std::size_t kKeptParserCapacity = 16u << 20;
// Entries at least this long give their pages back once parsed.
constexpr std::size_t kForgetAfter = 1u << 20;

std::unique_ptr<simdjson::dom::parser> &threadParser() {
    thread_local std::unique_ptr<simdjson::dom::parser> parser;
    if (!parser || parser->capacity() > kKeptParserCapacity) parser = std::make_unique<simdjson::dom::parser>();
    return parser;
}

std::unique_ptr<EntryScanner> scan(std::string_view text, const std::string &name) {
    return std::make_unique<HarScanner>(text, name);
}

HarEntry read(std::string_view json, const EntryPlace &place, bool followMarks, const InputBytes &input) {
    std::unique_ptr<simdjson::dom::parser> &parser = threadParser();
    std::optional<LoneSurrogates> repaired;
    const simdjson::dom::element recorded = parseEntry(*parser, json, place, repaired);
    if (json.size() >= kForgetAfter) {
        const std::size_t begin = place.offset;
        input.forget(begin, begin + json.size());
    }
    EntryPlace readPlace = place;
    if (repaired) readPlace.loneSurrogates = &*repaired;
    HarEntry entry = readHarEntry(recorded, readPlace, followMarks);
    // What was read is all copied out: the parsed copy of a huge entry is
    // let go before the entry converts.
    if (parser->capacity() > kKeptParserCapacity) parser.reset();
    return entry;
}

const char *const kExtensions[] = {".har.gz", ".zhar", ".har", nullptr};

}  // namespace

const InputFormat kHarInput = {"har", "convert every entry of HAR files", true, kExtensions, scan, read, nullptr};

}  // namespace dfe_convert
