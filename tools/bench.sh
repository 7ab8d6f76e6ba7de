#!/bin/sh
# Installs what the benchmarks need (only what is missing), builds them in
# Release, runs them, prints the ratios against raw libcurl, and writes
# docs/benchmarks.png, docs/benchmark_ratios.md and docs/benchmark_results.json.
#
#   DFE_BENCH_BUILD        build directory (build-bench)
#   DFE_BENCH_REPETITIONS  runs of every benchmark; medians are reported (9)
#   DFE_BENCH_MIN_TIME     seconds each run lasts at least (0.2)
#   DFE_BENCH_CPU          a CPU list for taskset to pin the one-thread
#                          benchmarks to (none); the thread benchmarks always
#                          run on every core
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh bench

build=${DFE_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_TOOLS=OFF -DDFE_BUILD_FUZZ=OFF -DDFE_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)" --target dfe_bench dfe_peak_memory

"$build/bench/dfe_peak_memory" > "$build/peak_memory.json"
# Repetitions run in random order, so that a slow spell of a shared machine
# does not fall on one contender only.
run_bench() {
  "$@" \
    --benchmark_repetitions="${DFE_BENCH_REPETITIONS:-9}" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_min_time="${DFE_BENCH_MIN_TIME:-0.2}" \
    --benchmark_report_aggregates_only=true
}
pin=""
[ -n "${DFE_BENCH_CPU:-}" ] && pin="taskset -c $DFE_BENCH_CPU"
run_bench $pin "$build/bench/dfe_bench" --benchmark_filter=-threads/ \
  --benchmark_out="$build/bench_one_thread.json" --benchmark_out_format=json
run_bench "$build/bench/dfe_bench" --benchmark_filter=threads/ \
  --benchmark_out="$build/bench_threads.json" --benchmark_out_format=json

# Debian's interpreter, the one python3-matplotlib was installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
mkdir -p docs
"$python" - "$build/bench_one_thread.json" "$build/bench_threads.json" "$build/bench_results.json" <<'EOF'
import json, sys
merged = json.load(open(sys.argv[1]))
merged["benchmarks"] += json.load(open(sys.argv[2]))["benchmarks"]
json.dump(merged, open(sys.argv[3], "w"), indent=1)
EOF
"$python" tools/plot_bench.py "$build/bench_results.json" "$build/peak_memory.json" docs
