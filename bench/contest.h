// Contenders doing the same job on the same input, timed in turns within
// one benchmark run, so that the slow spells of a shared machine fall on all
// of them alike rather than on whichever happened to run then.
#ifndef DFE_BENCH_CONTEST_H
#define DFE_BENCH_CONTEST_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Contender {
    std::string name;
    std::function<void(size_t times)> run;  // does the job `times` times
};

// Each benchmark iteration is one round: every contender runs its batch in
// turn, starting with a different one each round. Sets the counters
// "<name>_ns" (time per job) and "ratio" (first contender over second).
void runContest(benchmark::State &state, const std::vector<Contender> &contenders, size_t batch);

// A batch that keeps each turn long against the clock's cost, for jobs on
// inputs of about `bytes`.
size_t batchFor(size_t bytes);

}  // namespace bench

#endif
