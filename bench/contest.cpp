/*
 * Adds up each contender's time over all rounds and turns the sums into per-job counters.
 */
#include "contest.h"

#include <chrono>

namespace bench {

void runContest(benchmark::State &state, const std::vector<Contender> &contenders, size_t batch) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds(contenders.size(), 0.0);
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            // With three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so no one
            // always goes first.
            const size_t c = (round + k) % contenders.size();
            const Clock::time_point start = Clock::now();
            contenders[c].run(batch);
            seconds[c] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        ++round;
    }
    const double jobs = static_cast<double>(round) * static_cast<double>(batch);
    for (size_t c = 0; c < contenders.size(); ++c)
        state.counters[contenders[c].name + "_ns"] = seconds[c] / jobs * 1e9;
    if (contenders.size() >= 2 && seconds[1] > 0) state.counters["ratio"] = seconds[0] / seconds[1];
}

size_t batchFor(size_t bytes) {
    constexpr size_t kTurnBytes = 256 * 1024;  // some 100 us of work and more
    // 1 KiB gives 256 runs a turn, 64 KiB gives 4, and 256 KiB or more gives 1. bytes must be
    // above zero.
    return bytes >= kTurnBytes ? 1 : kTurnBytes / bytes;
}

}  // namespace bench
