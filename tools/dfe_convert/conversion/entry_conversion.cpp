#include "conversion/entry_conversion.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <string>

namespace dfe_convert {

namespace {

void bindList(ListResult &list, const std::vector<NamedBytes> &inputs, const char *path) {
    list.inputs = &inputs;
    list.path = path;
}

bool isEdited(const std::vector<ParameterLink> *links, std::size_t i) {
    return links != nullptr && i < links->size() && (*links)[i].edited();
}

// The elements of a list the entry asks to convert, all of them unless it
// is one this host wrote (then those it lists and those edited since);
// records where each one goes.
std::vector<NamedBytes> chosenPairs(const HarEntry &entry, ListResult &list, int first = 0,
                                    const std::vector<ParameterLink> *links = nullptr) {
    std::vector<NamedBytes> chosen;
    list.positions.assign(list.size(), -1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (entry.selective && !entry.selected.count(elementPath(list.path, i, "name")) &&
            !entry.selected.count(elementPath(list.path, i, "value")) && !isEdited(links, i))
            continue;
        list.positions[i] = first + static_cast<int>(chosen.size());
        chosen.push_back(list.input(i));
    }
    return chosen;
}

// The exchange of the first call for an entry this host wrote: only the
// values it lists; the whole search path and header blocks are report-only.
Exchange chosenExchange(ConvertedEntry &c) {
    const HarEntry &entry = c.entry;
    Exchange exchange;
    const Exchange &all = entry.exchange;
    exchange.requestHeaders = chosenPairs(entry, c.requestHeaders);
    exchange.requestCookies = chosenPairs(entry, c.requestCookies);
    exchange.responseHeaders = chosenPairs(entry, c.responseHeaders);
    if (entry.selected.count(kRequestBodyPath)) exchange.requestBody = all.requestBody;
    if (entry.selected.count(kResponseBodyPath)) exchange.responseBody = all.responseBody;
    return exchange;
}

void identityPositions(ListResult &list) {
    list.positions.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) list.positions[i] = static_cast<int>(i);
}

}  // namespace

// Every value is looked at, and text that is mostly escapes holds a '%'
// every few bytes: 16 places are tried at once.
bool holdsEncodedNul(std::string_view text) {
    const char *bytes = text.data();
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i percent = _mm_set1_epi8('%'), zero = _mm_set1_epi8('0');
    const auto is = [&](std::size_t at, __m128i c) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at)), c);
    };
    for (; i + 18 <= text.size(); i += 16) {
        const __m128i found = _mm_and_si128(is(i, percent), _mm_and_si128(is(i + 1, zero), is(i + 2, zero)));
        if (_mm_movemask_epi8(found) != 0) return true;
    }
#endif
    for (; i + 3 <= text.size(); ++i)
        if (bytes[i] == '%' && bytes[i + 1] == '0' && bytes[i + 2] == '0') return true;
    return false;
}

const ConvertedPair *ListResult::at(std::size_t inputIndex) const {
    if (list == nullptr || inputIndex >= positions.size() || positions[inputIndex] < 0) return nullptr;
    return reinterpret_cast<const ConvertedPair *>(list[positions[inputIndex]]);
}

bool ConvertedEntry::counts(const char *path) const {
    return !entry.selective || entry.selected.count(path) != 0;
}

bool ConvertedEntry::counts(const ListResult &list, std::size_t i, const char *part) const {
    if (!entry.selective || entry.selected.count(elementPath(list.path, i, part)) != 0) return true;
    // An edit of a list that holds the text as sent goes into it encoded.
    const std::vector<ParameterLink> *links = list.path == kQueryPath ? &entry.queryLinks
                                              : list.path == kFormPath ? &entry.formLinks
                                                                       : nullptr;
    if (links == nullptr || i >= links->size() || entry.asSentLists.count(list.path) == 0) return false;
    return part[0] == 'n' ? (*links)[i].nameEdited : (*links)[i].valueEdited;
}

Outcome ConvertedEntry::convertedOutcome(const Buffer &converted, bool inputHoldsNul) const {
    Outcome outcome;
    outcome.converted = true;
    outcome.bytes = viewOf(converted);
    // The plug-in's decoded text ends at the first NUL it decodes.
    outcome.truncated = decoding && inputHoldsNul;
    return outcome;
}

// Every value of an entry is asked for: what a value that did not convert
// would cost (a scan of its input, a JSON pointer) is not paid for it.
Outcome ConvertedEntry::nameOf(const ListResult &list, std::size_t i) const {
    const ConvertedPair *pair = list.at(i);
    if (pair == nullptr || pair->name.data == nullptr || !counts(list, i, "name")) return Outcome();
    return convertedOutcome(pair->name, decoding && holdsEncodedNul(list.input(i).name));
}

Outcome ConvertedEntry::valueOf(const ListResult &list, std::size_t i) const {
    const ConvertedPair *pair = list.at(i);
    if (pair == nullptr || pair->value.data == nullptr || pair->valueConverted == 0 ||
        !counts(list, i, "value"))
        return Outcome();
    return convertedOutcome(pair->value, decoding && holdsEncodedNul(list.input(i).value));
}

Outcome ConvertedEntry::bodyOf(const Buffer &converted, bool inputHoldsNul, const char *path) const {
    if (converted.data == nullptr || !counts(path)) return Outcome();
    return convertedOutcome(converted, inputHoldsNul);
}

Outcome ConvertedEntry::requestBody() const {
    const Entity *out = output.get();
    if (out == nullptr) return Outcome();
    return bodyOf(out->requestBody, requestBodyHoldsNul_, kRequestBodyPath);
}

Outcome ConvertedEntry::responseBody() const {
    const Entity *out = output.get();
    if (out == nullptr) return Outcome();
    return bodyOf(out->responseBody, responseBodyHoldsNul_, kResponseBodyPath);
}

void ConvertedEntry::releaseInputBodies() {
    // A form body an edit is carried into is written again.
    if (entry.formLinks.empty() || entry.recordedFormText) std::string().swap(entry.exchange.requestBody);
    std::string().swap(entry.exchange.responseBody);
}

void convertEntry(const HostSession &session, ConvertedEntry &c) {
    c.decoding = session.decoding();
    HarEntry &entry = c.entry;
    bindList(c.requestHeaders, entry.exchange.requestHeaders, kRequestHeadersPath);
    bindList(c.requestCookies, entry.exchange.requestCookies, kRequestCookiesPath);
    bindList(c.responseHeaders, entry.exchange.responseHeaders, kResponseHeadersPath);
    bindList(c.query, entry.queryParameters, kQueryPath);
    bindList(c.form, entry.formParameters, kFormPath);
    // Only a decode ends at an encoded NUL.
    c.requestBodyHoldsNul_ = c.decoding && holdsEncodedNul(entry.exchange.requestBody);
    c.responseBodyHoldsNul_ = c.decoding && holdsEncodedNul(entry.exchange.responseBody);
    if (entry.selective) {
        const Exchange exchange = chosenExchange(c);
        c.result = session.convert(exchange, c.output);
    } else {
        c.result = session.convert(entry.exchange, c.output);
        identityPositions(c.requestHeaders);
        identityPositions(c.requestCookies);
        identityPositions(c.responseHeaders);
    }
    if (const Entity *out = c.output.get()) {
        c.requestHeaders.list = out->requestHeaders;
        c.requestCookies.list = out->requestCookies;
        c.responseHeaders.list = out->responseHeaders;
    }

    // The parameters: query first, then form, as one header-like list.
    Exchange parameters;
    parameters.requestHeaders = chosenPairs(entry, c.query, 0, &entry.queryLinks);
    std::vector<NamedBytes> form =
        chosenPairs(entry, c.form, static_cast<int>(parameters.requestHeaders.size()), &entry.formLinks);
    parameters.requestHeaders.insert(parameters.requestHeaders.end(), form.begin(), form.end());
    if (parameters.requestHeaders.empty()) return;
    c.parametersResult = session.convert(parameters, c.parametersOutput);
    if (const Entity *out = c.parametersOutput.get()) c.query.list = c.form.list = out->requestHeaders;
}

}  // namespace dfe_convert
