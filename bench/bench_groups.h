// The benchmark groups, registered by the benchmark program's main.
#ifndef DFE_BENCH_BENCH_GROUPS_H
#define DFE_BENCH_BENCH_GROUPS_H

namespace bench {

void registerCodecBenchmarks();
void registerExchangeBenchmarks();
void registerLoggingBenchmarks();

}  // namespace bench

#endif
