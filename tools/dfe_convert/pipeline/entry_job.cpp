#include "pipeline/entry_job.h"

#include <exception>
#include <memory>
#include <new>

#include "conversion/entry_conversion.h"
#include "basics/errors.h"
#include "io/input_bytes.h"
#include "reading/json_position.h"
#include "basics/limits.h"

namespace dfe_convert {
namespace {

// Counts the values of a list that converted; answers whether one of its
// names or values was cut at %00.
bool countList(RunSummary &summary, Part part, const ConvertedEntry &c, const ListResult &list) {
    bool cut = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Outcome value = c.valueOf(list, i);
        if (value.converted) ++summary.converted[part];
        cut = cut || value.truncated || c.nameOf(list, i).truncated;
    }
    return cut;
}

RunSummary summarize(const ConvertedEntry &c) {
    RunSummary summary;
    summary.entries = 1;
    summary.withoutResponse = c.entry.hasResponse ? 0 : 1;
    summary.editsNotCarried = c.entry.editsNotCarried;
    summary.surrogateEntries = replacedLoneSurrogates(c.entry) ? 1 : 0;
    summary.addCall(c.result);
    if (c.parametersResult) summary.addCall(*c.parametersResult);
    bool cut = countList(summary, kRequestHeaders, c, c.requestHeaders);
    cut = countList(summary, kRequestCookies, c, c.requestCookies) || cut;
    cut = countList(summary, kResponseHeaders, c, c.responseHeaders) || cut;
    cut = countList(summary, kQueryParameters, c, c.query) || cut;
    cut = countList(summary, kFormParameters, c, c.form) || cut;
    cut = cut || c.requestBody().truncated || c.responseBody().truncated;
    summary.cutEntries = cut ? 1 : 0;
    if (const Entity *out = c.output.get()) {
        if (out->requestBody.data != nullptr) ++summary.converted[kRequestBody];
        if (out->responseBody.data != nullptr) ++summary.converted[kResponseBody];
        if (out->searchPath.data != nullptr) ++summary.converted[kSearchPath];
    }
    return summary;
}

void runJob(const EntryJobSettings &settings, const EntryPlace &place, std::string_view json,
            EntryJobResult &result, std::string &text) {
    // A format that writes a HAR is given the entry as one.
    const InputFormat *reader = settings.reader;
    std::string harText;
    EntryPlace harPlace = place;
    if (settings.format->fromHarText && reader->harEntry != nullptr) {
        harText = reader->harEntry(json, place);
        json = harText;
        harPlace.text = harText;
        harPlace.offset = 0;
        reader = &kHarInput;
    }
    const EntryPlace &readPlace = harText.empty() ? place : harPlace;
    ConvertedEntry converted(settings.session->plugin());
    converted.entry = reader->read(json, readPlace, !settings.session->decoding(), *settings.input);
    const EntrySelection &selection = *settings.selection;
    const bool matchedAsRead = !selection.matching() || recordedMatches(converted.entry, selection.match);
    if (!matchedAsRead && !conversionCouldMatch(converted.entry)) {
        result.leftOut = true;
        return;
    }
    std::vector<std::string> logLines;
    {
        const LogCapture capture(logLines, place.index, converted.entry.url);
        convertEntry(*settings.session, converted);
    }
    if (!matchedAsRead && !convertedMatches(converted, selection.match)) {
        result.leftOut = true;
        return;
    }
    result.logLines = std::move(logLines);
    result.summary = summarize(converted);
    result.url = converted.entry.url;
    // A format written from the entry's text needs no copies of its bodies.
    if (settings.format->fromRecordedText) converted.releaseInputBodies();
    // Room for what an entry's text usually grows to, so that it is not
    // copied as it grows; pages never written are never taken.
    const std::size_t start = text.size();
    text.reserve(start + 2 * json.size() + 4096);
    const std::size_t readable =
        static_cast<std::size_t>(readPlace.text.data() + readPlace.text.size() - json.data()) + kInputPadding;
    std::vector<std::string> &warnings = converted.entry.warnings;
    settings.format->entry(text, converted,
                           {readPlace, json, readable, settings.session->entryPointName(), settings.namesSource,
                            &warnings});
    result.textSize = text.size() - start;
    for (const std::string &warning : warnings)
        result.warnings.push_back("dfe-convert: warning: " +
                                  messageAt(*place.sourceName, place.text, place.offset, warning));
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
