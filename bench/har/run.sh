#!/bin/sh
# dfe-convert on large generated HAR files beside simdjson alone in the same
# run. The reference (bench/har/simdjson_reference.cpp) reads the file,
# minifies it to stdout and builds the DOM of the whole document on one
# thread. Files: 20,000 entries (~130 MB), the HAR that decodes them back
# (--encode), one entry with a 64 MiB base64 body, and 160,000 entries
# (8x, ~1 GB). Prints median times (hyperfine), peak RSS (/usr/bin/time)
# and the ratios beside the goals:
#   time  one job <= 3x the reference, the default jobs <= 1x, for every
#         format and for --encode on the decoded file;
#   rss   <= 1x the file for the entries, <= 2x (file + decoded body) for
#         the body;
#   8x    the same time per byte (goal <= 1.1x) and the same memory bound.
# and the throughput at 1, 2, 4, 8 and one job per processor.
#
#   DFE_BENCH_HAR_BUILD  build directory (build-bench-har), built in Release
#   DFE_BENCH_HAR_RUNS   runs per command (5)
#   DFE_BENCH_HAR_LARGE  0 to leave out the ~1 GB file
#   DFE_OLD_TOOL         another dfe-convert to time beside (optional)
# Installs what is missing (Debian's jq, hyperfine and time among it).
set -eu
cd "$(dirname "$0")/../.."
sh tools/deps.sh bench
build=${DFE_BENCH_HAR_BUILD:-build-bench-har}
runs=${DFE_BENCH_HAR_RUNS:-5}
large=${DFE_BENCH_HAR_LARGE:-1}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_TOOLS=ON -DDFE_BUILD_FUZZ=OFF -DDFE_BUILD_BENCH=ON \
  -DDFE_BUILD_MAN_PAGE=OFF >/dev/null
cmake --build "$build" -j4 --target dfe_convert har_generator har_simdjson_reference urlencoding_dfe >/dev/null
tool="$build/tools/dfe-convert"
reference="$build/bench/har_simdjson_reference"
processors=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/har_generator" entries 20000 > "$work/entries.har"
"$build/bench/har_generator" body 64 > "$work/body.har"
"$tool" --format har har "$work/entries.har" > "$work/decoded.har"
body_bytes=$((64 * 1024 * 1024))

# "MEDIAN CPU": the median wall seconds of the command in "$@" and its mean
# user + system seconds, from hyperfine's JSON; its output goes to /dev/null.
median_time() {
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" \
    "$*" >/dev/null 2>&1
  jq -r '.results[0] | "\(.median) \(.user + .system)"' "$work/t.json"
}
wall() { echo "${1% *}"; }
cpu() { echo "${1#* }"; }

# Median peak RSS in bytes of three runs of the command in "$@".
peak_rss() {
  for run in 1 2 3; do
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
  done | sort -n | sed -n 2p | awk '{ print $1 * 1024 }'
}

size_of() { stat -c %s "$1"; }

# One line of the time table: label, "MEDIAN CPU", reference seconds, goal.
time_row() {
  awk -v what="$1" -v t="$(wall "$2")" -v cpu="$(cpu "$2")" -v ref="$3" -v goal="$4" 'BEGIN {
    ratio = t / ref
    printf "  %-40s %7.3f s (cpu %6.3f s)  %5.2f x ref  (goal <= %s) %s\n", what, t, cpu, ratio, goal,
      ratio <= goal ? "met" : "NOT MET"
  }'
}

# The time table of one file: the reference, then each format at one job
# and at the default jobs. $1 file, $2.. the options before the format.
time_table() {
  file=$1
  shift
  measured=$(median_time "$reference" "$file")
  ref=$(wall "$measured")
  awk -v name="$(basename "$file")" -v size="$(size_of "$file")" -v ref="$ref" -v cpu="$(cpu "$measured")" 'BEGIN {
    printf "%s, %.1f MiB: reference (simdjson minify + DOM, 1 thread) %.3f s (cpu %.3f s) = %.0f MiB/s\n",
      name, size / 1048576, ref, cpu, size / 1048576 / ref }'
  for format in $formats; do
    one=$(median_time "$tool" "$@" --jobs 1 --format "$format" har "$file")
    time_row "$* --format $format --jobs 1" "$one" "$ref" 3
    all=$(median_time "$tool" "$@" --format "$format" har "$file")
    time_row "$* --format $format (default jobs)" "$all" "$ref" 1
  done
  if [ -n "${DFE_OLD_TOOL:-}" ]; then
    old=$(median_time "$DFE_OLD_TOOL" "$@" --format har har "$file")
    time_row "old tool $* --format har (default jobs)" "$old" "$ref" 1
  fi
}

# Throughput of --format har at 1, 2, 4, 8 and one job per processor.
scaling() {
  file=$1 size=$(size_of "$1")
  echo "scaling, --format har on $(basename "$file"):"
  single=""
  for jobs in 1 2 4 8 "$processors"; do
    measured=$(median_time "$tool" --jobs "$jobs" --format har har "$file")
    t=$(wall "$measured")
    [ -z "$single" ] && single=$t
    awk -v jobs="$jobs" -v t="$t" -v cpu="$(cpu "$measured")" -v one="$single" -v size="$size" 'BEGIN {
      printf "  --jobs %-3s %7.3f s (cpu %6.3f s)  %6.0f MiB/s  %5.2f x one job\n", jobs, t, cpu,
        size / 1048576 / t, one / t }'
  done
}

# One line of the memory table: label, peak bytes, base bytes, what the base
# is, goal.
rss_row() {
  awk -v what="$1" -v rss="$2" -v base="$3" -v of="$4" -v goal="$5" 'BEGIN {
    ratio = rss / base
    printf "  %-40s %7.1f MiB = %4.2f x %s  (goal <= %s) %s\n", what, rss / 1048576, ratio, of, goal,
      ratio <= goal ? "met" : "NOT MET"
  }'
}

echo "median of $runs runs, peak RSS median of 3; $processors processors, load average $(cut -d" " -f1-3 /proc/loadavg)"
formats="har report jsonl"
time_table "$work/entries.har"
formats="har"
time_table "$work/decoded.har" --encode
time_table "$work/body.har"
scaling "$work/entries.har"

echo "peak RSS, --format har (default jobs):"
entries_size=$(size_of "$work/entries.har")
body_size=$(size_of "$work/body.har")
rss_row "entries.har" "$(peak_rss "$tool" --format har har "$work/entries.har")" "$entries_size" file 1
rss_row "entries.har --jobs 1" "$(peak_rss "$tool" --jobs 1 --format har har "$work/entries.har")" \
  "$entries_size" file 1
rss_row "body.har" "$(peak_rss "$tool" --format har har "$work/body.har")" \
  "$((body_size + body_bytes))" "(file + body)" 2

if [ "$large" != 0 ]; then
  "$build/bench/har_generator" entries 160000 > "$work/large.har"
  large_size=$(size_of "$work/large.har")
  small=$(wall "$(median_time "$tool" --format har har "$work/entries.har")")
  runs=3
  big=$(wall "$(median_time "$tool" --format har har "$work/large.har")")
  echo "8x file, --format har (default jobs):"
  awk -v small="$small" -v big="$big" -v ss="$entries_size" -v bs="$large_size" 'BEGIN {
    per_small = small / ss * 1e9; per_big = big / bs * 1e9; ratio = per_big / per_small
    printf "  large.har, %.1f MiB: %.3f s, %.2f ns/byte = %.2f x entries.har (goal <= 1.1) %s\n",
      bs / 1048576, big, per_big, ratio, ratio <= 1.1 ? "met" : "NOT MET" }'
  rss_row "large.har" "$(peak_rss "$tool" --format har har "$work/large.har")" "$large_size" file 1
fi
