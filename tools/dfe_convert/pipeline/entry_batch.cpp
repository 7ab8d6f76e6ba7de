#include "pipeline/entry_batch.h"

#include <utility>

namespace dfe_convert {

// Nothing after an entry that failed is written: the run stops there.
EntryBatchResult runEntryBatch(const EntryJobSettings &settings, EntryBatch &batch) {
    EntryBatchResult done{std::move(batch.output), std::move(batch.results)};
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (batch.leftOut[i]) {
            done.results.emplace_back().leftOut = true;
            continue;
        }
        done.results.push_back(runEntryJob(settings, batch.places[i], batch.texts[i], done.output));
        if (done.results.back().error) break;
    }
    return done;
}

}  // namespace dfe_convert
