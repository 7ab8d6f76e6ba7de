#include "har_mode.h"

#include <iostream>

#include "file_input.h"
#include "har_reader.h"
#include "host_session.h"
#include "json_writer.h"
#include "result_names.h"

namespace dfe_convert {
namespace {

Document convertEntry(HostSession &session, const HarEntry &entry, bool &faulted) {
    ConvertedEntity output(session.plugin());
    const int32_t result = session.convert(entry.exchange, output);
    faulted = faulted || carriesFault(result);
    Document document{{"method", entry.method}, {"url", entry.url},
                      {"result", resultToJson(result)}};
    document.update(entityToJson(*output.get()));
    return document;
}

}  // namespace

bool runHarMode(const Options &options) {
    const std::vector<HarEntry> entries =
        parseHar(readAllBytes(options.inputPath), displayName(options.inputPath));
    HostSession session(options);
    bool faulted = false;
    Document converted = Document::array();
    for (const HarEntry &entry : entries) converted.push_back(convertEntry(session, entry, faulted));
    const Document document{{"conversion", session.entryPointName()},
                            {"entries", std::move(converted)}};
    std::cout << document.dump(2) << '\n' << std::flush;
    return faulted;
}

}  // namespace dfe_convert
