// Consecutive entries converted as one job: a worker thread is woken once
// for all of them, and their texts share one buffer that is used again.
#ifndef DFE_CONVERT_ENTRY_BATCH_H
#define DFE_CONVERT_ENTRY_BATCH_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/entry_job.h"

namespace dfe_convert {

struct EntryBatch {
    std::vector<EntryPlace> places;
    std::vector<std::string_view> texts;  // each entry's text
    std::vector<char> leftOut;            // not selected by index: not read
    std::size_t bytes = 0;                // of the texts selected
    std::size_t selected = 0;
    std::string output;                   // empty, perhaps with room from an earlier batch
    std::vector<EntryJobResult> results;  // empty, with room for every entry

    std::size_t size() const { return places.size(); }
};

struct EntryBatchResult {
    std::string output;  // the entries' texts one after the other
    std::vector<EntryJobResult> results;  // up to the first that failed
};

EntryBatchResult runEntryBatch(const EntryJobSettings &settings, EntryBatch &batch);

}  // namespace dfe_convert

#endif
