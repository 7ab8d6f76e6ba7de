// The benchmark program: every group, then Google Benchmark's own options.
#include <benchmark/benchmark.h>

#include "bench_groups.h"

int main(int argc, char **argv) {
    bench::registerCodecBenchmarks();
    bench::registerExchangeBenchmarks();
    bench::registerLoggingBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
