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
#   DFE_BENCH_DEB_BUILD    build directory of the plug-in built with Debian's
#                          flags, as debian/rules builds it (build-bench-deb)
#
# The floor benchmark (bench/floor_bench.cpp) loads both plug-ins, the
# Release one and the one of Debian's flags, beside the lean floor and raw
# libcurl in one run, and writes docs/benchmark_floor.md.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh bench

build=${DFE_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_TOOLS=OFF -DDFE_BUILD_FUZZ=OFF -DDFE_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)" --target dfe_bench dfe_peak_memory dfe_floor_bench

# The plug-in as the package ships it: dh's CMake build type None, with
# dpkg-buildflags' flags (CPPFLAGS added, as debhelper does for CMake).
command -v dpkg-buildflags >/dev/null || { echo "bench.sh: dpkg-buildflags missing: apt-get install dpkg-dev" >&2; exit 1; }
deb_build=${DFE_BENCH_DEB_BUILD:-build-bench-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all  # as debian/rules sets it
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$deb_build" -DCMAKE_BUILD_TYPE=None \
  -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_TOOLS=OFF -DDFE_BUILD_FUZZ=OFF -DDFE_BUILD_BENCH=OFF
cmake --build "$deb_build" -j"$(nproc)" --target urlencoding_dfe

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

run_bench $pin "$build/bench/dfe_floor_bench" \
  --plugin=release="$PWD/$build/src/liburlencoding_dfe.so" \
  --plugin=debian="$PWD/$deb_build/src/liburlencoding_dfe.so" \
  --benchmark_out="$build/bench_floor.json" --benchmark_out_format=json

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
"$python" - "$build/bench_floor.json" docs/benchmark_floor.md <<'EOF'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        _, which, direction = b["run_name"].split("/")
        rows[(direction, which)] = b
names = {"typical": "typical exchange", "short_headers": "48 short header pairs",
         "field64": "one 64-byte field"}
with open(sys.argv[2], "w") as out:
    out.write("| direction | input | Release over floor | Debian flags over floor | "
              "floor over libcurl | Release over libcurl | Debian flags over libcurl |\n")
    out.write("|---|---|---|---|---|---|---|\n")
    for direction in ("decode", "encode"):
        for which in ("typical", "short_headers", "field64"):
            b = rows.get((direction, which))
            if b is not None:
                out.write(f"| {direction} | {names[which]} | {b['release_over_floor']:.2f} | "
                          f"{b['debian_over_floor']:.2f} | {b['floor_over_libcurl']:.2f} | "
                          f"{b['release_over_libcurl']:.2f} | {b['debian_over_libcurl']:.2f} |\n")
print(open(sys.argv[2]).read())
EOF
