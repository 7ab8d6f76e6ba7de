#!/bin/sh
# dfe-convert on large HAR files beside `jq .` in the same run: a generated
# HAR of 20,000 entries (~120 MB) and one with a single 64 MiB base64 body.
# Prints the median times (hyperfine) and peak RSS (/usr/bin/time), with the
# ratios against the goals: time at most 1/3 of jq's; RSS at most 1.5x the
# file for the 20,000 entries, at most 2x (file + decoded body) for the body.
#
#   DFE_BENCH_HAR_BUILD  build directory (build-bench-har), built in Release
#   DFE_BENCH_HAR_RUNS   runs per command (5)
#   DFE_OLD_TOOL         another dfe-convert to time beside (optional)
# Installs what is missing (Debian's jq, hyperfine and time among it).
set -eu
cd "$(dirname "$0")/../.."
DFE_EXTRA_PACKAGES="jq hyperfine time" sh tools/deps.sh
build=${DFE_BENCH_HAR_BUILD:-build-bench-har}
runs=${DFE_BENCH_HAR_RUNS:-5}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_TOOLS=ON -DDFE_BUILD_FUZZ=OFF -DDFE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j8 --target dfe_convert har_generator urlencoding_dfe >/dev/null
tool="$build/tools/dfe-convert"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/har_generator" entries 20000 > "$work/entries.har"
"$build/bench/har_generator" body 64 > "$work/body.har"
body_bytes=$((64 * 1024 * 1024))

# Median peak RSS in bytes of three runs of the command in $1.
peak_rss() {
  for run in 1 2 3; do
    /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1
  done | sort -n | sed -n 2p | awk '{ print $1 * 1024 }'
}

# Median seconds of the command in $1, from hyperfine's JSON.
median_time() {
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" "$1" >/dev/null 2>&1 ||
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" "$1" >/dev/null
  jq '.results[0].median' "$work/t.json"
}

measure() {  # file decoded-extra
  file=$1 extra=$2
  size=$(stat -c %s "$file")
  jq_time=$(median_time "sh -c 'jq . $file > /dev/null'")
  new_time=$(median_time "sh -c '$tool --format har har $file > /dev/null'")
  new_rss=$(peak_rss "$tool --format har har $file > /dev/null")
  old_time="-" old_rss="-"
  if [ -n "${DFE_OLD_TOOL:-}" ]; then
    old_time=$(median_time "sh -c '$DFE_OLD_TOOL --report none har $file > /dev/null 2>&1'")
    old_rss=$(peak_rss "$DFE_OLD_TOOL --report none har $file > /dev/null 2>&1")
  fi
  jq_rss=$(peak_rss "jq . $file > /dev/null")
  awk -v name="$(basename "$file")" -v size="$size" -v extra="$extra" -v jq="$jq_time" \
      -v new="$new_time" -v newrss="$new_rss" -v old="$old_time" -v oldrss="$old_rss" \
      -v jqrss="$jq_rss" 'BEGIN {
    mib = 1048576
    printf "%s: %.1f MiB\n", name, size / mib
    printf "  time  jq %.3f s, dfe-convert --format har %.3f s (%.2f x jq, goal <= 0.33)", jq, new, new / jq
    if (old != "-") printf ", old tool %.3f s (%.2f x jq)", old, old / jq
    printf "\n"
    bound = extra > 0 ? 2 : 1.5
    base = size + extra
    what = extra > 0 ? "(file + decoded body)" : "file"
    printf "  rss   dfe-convert %.1f MiB = %.2f x %s (goal <= %.1f)", newrss / mib, newrss / base, what, bound
    if (oldrss != "-") printf ", old tool %.1f MiB = %.2f x", oldrss / mib, oldrss / base
    printf ", jq %.1f MiB\n", jqrss / mib
  }'
}

echo "median of $runs runs; peak RSS median of 3"
measure "$work/entries.har" 0
measure "$work/body.har" "$body_bytes"
