/*
 * Turns the JSON text of one entry into output text, a summary and warnings on the calling thread.
 * runJob parses, reads, converts, counts and then writes; the HAR writer still needs the parsed
 * elements, so the parser must not be used again before that. runEntryJob catches what is thrown
 * and hands it back in the result, so the thread that collects the results decides when to raise
 * it.
 */
#include "entry_job.h"

#include <simdjson.h>

#include <memory>
#include <new>

#include "entry_conversion.h"
#include "errors.h"
#include "har_writer.h"
#include "input_bytes.h"
#include "json_out.h"
#include "json_position.h"
#include "report_writer.h"

namespace dfe_convert {
namespace {

// A parser that grew for one huge entry is not kept at that size.
constexpr std::size_t kKeptParserCapacity = 16u << 20;
// Entries at least this long give their pages back once parsed.
constexpr std::size_t kForgetAfter = 1u << 20;

// One parser per thread, reused for its buffers. The next parse on it invalidates the elements of
// the last, so a job must be done with them before it returns. A parser above 16 MiB is replaced
// at the next call, not when its job ends.
simdjson::dom::parser &threadParser() {
    thread_local std::unique_ptr<simdjson::dom::parser> parser;
    if (!parser || parser->capacity() > kKeptParserCapacity)
        parser = std::make_unique<simdjson::dom::parser>();
    return *parser;
}

void countList(RunSummary &summary, Part part, const ConvertedEntry &c, const ListResult &list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (c.valueOf(list, i).converted) ++summary.converted[part];
}

RunSummary summarize(const ConvertedEntry &c) {
    RunSummary summary;
    summary.entries = 1;
    summary.addCall(c.result);
    // An entry with a second call for its parameters adds two results, so a fault in both counts
    // twice.
    if (c.parametersResult) summary.addCall(*c.parametersResult);
    countList(summary, kRequestHeaders, c, c.requestHeaders);
    countList(summary, kRequestCookies, c, c.requestCookies);
    countList(summary, kResponseHeaders, c, c.responseHeaders);
    countList(summary, kQueryParameters, c, c.query);
    countList(summary, kFormParameters, c, c.form);
    if (const Entity *out = c.output.get()) {
        // A converted field with no bytes counts too, if its data pointer is set.
        if (out->requestBody.data != nullptr) ++summary.converted[kRequestBody];
        if (out->responseBody.data != nullptr) ++summary.converted[kResponseBody];
        if (out->searchPath.data != nullptr) ++summary.converted[kSearchPath];
    }
    return summary;
}

void runJob(const EntryJobSettings &settings, const EntryPlace &place, std::string_view json,
            EntryJobResult &result) {
    simdjson::dom::parser &parser = threadParser();
    const simdjson::dom::element recorded = parseEntry(parser, json, place);
    // Parsed strings live in the parser's own buffer, so the input pages may go now.
    if (json.size() >= kForgetAfter) {
        const std::size_t begin = place.offset;
        settings.input->forget(begin, begin + json.size());
    }
    ConvertedEntry converted(settings.session->plugin());
    // Marks of an earlier run are followed when the session does not decode.
    converted.entry = readHarEntry(recorded, place, !settings.session->decoding());
    for (const std::string &warning : converted.entry.warnings)
        result.warnings.push_back("dfe-convert: warning: " +
                                  messageAt(*place.sourceName, place.text, place.offset, warning));
    convertEntry(*settings.session, converted);
    result.summary = summarize(converted);
    // A HAR takes the recorded text from the parsed entry, not these copies.
    if (settings.format == Format::Har) converted.releaseInputBodies();
    JsonOut out(result.text, indentOf(settings.format), settings.depth);
    const char *conversion = settings.session->entryPointName();
    // A report names the conversion once at its top, so its entries get nullptr; a JSON line
    // stands alone and carries the name.
    if (settings.format == Format::Har) writeHarEntry(out, recorded, converted, conversion);
    else writeReportEntry(out, converted, settings.format == Format::Jsonl ? conversion : nullptr);
}

}  // namespace

EntryJobResult runEntryJob(const EntryJobSettings &settings, const EntryPlace &place,
                           std::string_view json) {
    EntryJobResult result;
    try {
        runJob(settings, place, json, result);
    } catch (const std::bad_alloc &) {
        result.error = std::make_exception_ptr(
            InputError(messageAt(*place.sourceName, place.text, place.offset, "out of memory")));
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

}  // namespace dfe_convert
