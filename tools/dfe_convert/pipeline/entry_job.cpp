#include "pipeline/entry_job.h"

#include <simdjson.h>

#include <exception>
#include <memory>
#include <new>

#include "conversion/entry_conversion.h"
#include "basics/errors.h"
#include "io/input_bytes.h"
#include "reading/json_position.h"

namespace dfe_convert {
namespace {

// A parser that grew for one huge entry is not kept at that size.
constexpr std::size_t kKeptParserCapacity = 16u << 20;
// Entries at least this long give their pages back once parsed.
constexpr std::size_t kForgetAfter = 1u << 20;

std::unique_ptr<simdjson::dom::parser> &threadParserHolder() {
    thread_local std::unique_ptr<simdjson::dom::parser> parser;
    return parser;
}

simdjson::dom::parser &threadParser() {
    std::unique_ptr<simdjson::dom::parser> &parser = threadParserHolder();
    if (!parser || parser->capacity() > kKeptParserCapacity)
        parser = std::make_unique<simdjson::dom::parser>();
    return *parser;
}

// The parsed copy of a huge entry is let go before its output is made.
void dropGrownParser() {
    std::unique_ptr<simdjson::dom::parser> &parser = threadParserHolder();
    if (parser && parser->capacity() > kKeptParserCapacity) parser.reset();
}

void countList(RunSummary &summary, Part part, const ConvertedEntry &c, const ListResult &list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (c.valueOf(list, i).converted) ++summary.converted[part];
}

RunSummary summarize(const ConvertedEntry &c) {
    RunSummary summary;
    summary.entries = 1;
    summary.withoutResponse = c.entry.hasResponse ? 0 : 1;
    summary.editsNotCarried = c.entry.editsNotCarried;
    summary.addCall(c.result);
    if (c.parametersResult) summary.addCall(*c.parametersResult);
    countList(summary, kRequestHeaders, c, c.requestHeaders);
    countList(summary, kRequestCookies, c, c.requestCookies);
    countList(summary, kResponseHeaders, c, c.responseHeaders);
    countList(summary, kQueryParameters, c, c.query);
    countList(summary, kFormParameters, c, c.form);
    if (const Entity *out = c.output.get()) {
        if (out->requestBody.data != nullptr) ++summary.converted[kRequestBody];
        if (out->responseBody.data != nullptr) ++summary.converted[kResponseBody];
        if (out->searchPath.data != nullptr) ++summary.converted[kSearchPath];
    }
    return summary;
}

void runJob(const EntryJobSettings &settings, const EntryPlace &place, std::string_view json,
            EntryJobResult &result, std::string &text) {
    simdjson::dom::parser &parser = threadParser();
    std::optional<LoneSurrogates> repaired;
    const simdjson::dom::element recorded = parseEntry(parser, json, place, repaired);
    if (json.size() >= kForgetAfter) {
        const std::size_t begin = place.offset;
        settings.input->forget(begin, begin + json.size());
    }
    ConvertedEntry converted(settings.session->plugin());
    EntryPlace readPlace = place;
    if (repaired) readPlace.loneSurrogates = &*repaired;
    converted.entry = readHarEntry(recorded, readPlace, !settings.session->decoding());
    for (const std::string &warning : converted.entry.warnings)
        result.warnings.push_back("dfe-convert: warning: " +
                                  messageAt(*place.sourceName, place.text, place.offset, warning));
    {
        const LogCapture capture(result.logLines, place.index, converted.entry.url);
        convertEntry(*settings.session, converted);
    }
    result.summary = summarize(converted);
    result.url = converted.entry.url;
    // A format written from the entry's text needs neither these copies nor
    // the parsed tree.
    if (settings.format->fromRecordedText) {
        converted.releaseInputBodies();
        dropGrownParser();
    }
    // Room for what an entry's text usually grows to, so that it is not
    // copied as it grows; pages never written are never taken.
    const std::size_t start = text.size();
    text.reserve(start + 2 * json.size() + 4096);
    const std::size_t readable =
        static_cast<std::size_t>(place.text.data() + place.text.size() - json.data()) + kInputPadding;
    settings.format->entry(text, converted, {place, json, readable, settings.session->entryPointName()});
    result.textSize = text.size() - start;
}

// The entry's position in the message takes memory too; when even that is
// not to be had, the run still ends with the plain out-of-memory line.
std::exception_ptr outOfMemoryAt(const EntryPlace &place) noexcept {
    try {
        return std::make_exception_ptr(
            InputError(messageAt(*place.sourceName, place.text, place.offset, "out of memory")));
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

EntryJobResult runEntryJob(const EntryJobSettings &settings, const EntryPlace &place,
                           std::string_view json, std::string &text) {
    EntryJobResult result;
    try {
        runJob(settings, place, json, result, text);
    } catch (const std::bad_alloc &) {
        result.error = outOfMemoryAt(place);
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

}  // namespace dfe_convert
