// One HAR entry through the plug-in: the exchange in one call, its query and
// form parameters as the list of a second one.
#ifndef DFE_CONVERT_ENTRY_CONVERSION_H
#define DFE_CONVERT_ENTRY_CONVERSION_H

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "reading/har_entry.h"
#include "reading/har_paths.h"
#include "plugin/host_session.h"

namespace dfe_convert {

// What became of one name, value or body.
struct Outcome {
    bool converted = false;  // `bytes` holds the converted text
    bool truncated = false;  // decoded up to a '%00': bytes after it are not in `bytes`
    std::string_view bytes;
};

// One list of an entry: its recorded elements, its JSON pointer in the
// entry, the plug-in's output list and, for each recorded element, its
// position there (-1: not converted).
struct ListResult {
    const std::vector<NamedBytes> *inputs = nullptr;
    const char *path = "";
    PairList list = nullptr;
    std::vector<int> positions;

    std::size_t size() const { return inputs != nullptr ? inputs->size() : 0; }
    const NamedBytes &input(std::size_t i) const { return (*inputs)[i]; }
    const ConvertedPair *at(std::size_t inputIndex) const;
};

struct ConvertedEntry {
    explicit ConvertedEntry(const EntryPoints &plugin) : output(plugin), parametersOutput(plugin) {}
    // The lists point into `entry`.
    ConvertedEntry(const ConvertedEntry &) = delete;
    ConvertedEntry &operator=(const ConvertedEntry &) = delete;

    HarEntry entry;
    bool decoding = true;
    int32_t result = 0;
    std::optional<int32_t> parametersResult;
    ConvertedEntity output;
    ConvertedEntity parametersOutput;
    ListResult requestHeaders, requestCookies, responseHeaders, query, form;

    // Element i of one of the lists above.
    Outcome nameOf(const ListResult &list, std::size_t i) const;
    Outcome valueOf(const ListResult &list, std::size_t i) const;
    // `inputHoldsNul`: the input held an encoded NUL ("%00").
    Outcome bodyOf(const Buffer &converted, bool inputHoldsNul, const char *path) const;
    Outcome requestBody() const;
    Outcome responseBody() const;

    // Frees the bodies read from the recording once nothing needs them but
    // what convertEntry kept about them.
    void releaseInputBodies();

    // Whether this run converts the value at the path: every value, unless
    // the entry is one this host wrote.
    bool counts(const char *path) const;
    bool counts(const ListResult &list, std::size_t i, const char *part) const;

private:
    // The outcome of a value the plug-in converted and this run counts.
    Outcome convertedOutcome(const Buffer &converted, bool inputHoldsNul) const;

    bool requestBodyHoldsNul_ = false;
    bool responseBodyHoldsNul_ = false;
    friend void convertEntry(const HostSession &session, ConvertedEntry &converted);
};

void convertEntry(const HostSession &session, ConvertedEntry &converted);

// Whether URL-encoded text holds an encoded NUL, where the plug-in's decoded
// text ends.
bool holdsEncodedNul(std::string_view text);

}  // namespace dfe_convert

#endif
