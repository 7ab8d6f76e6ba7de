#!/bin/sh
# The HTML page of a large generated recording in Debian's chromium, beside
# Node.js reading and parsing the same HAR: for 20,000 and 100,000 entries,
# the time until the page shows its first entries over the time node takes
# to read the file and JSON.parse it (goal <= 1.0x), and the page's size
# over the recording's (goal <= 0.6x). Also the time until the whole list
# answers input and until every detail has loaded. Medians of the runs.
#
#   DFE_BENCH_PAGE_BUILD    build directory (build-bench-page), built in Release
#   DFE_BENCH_PAGE_RUNS     runs per figure (3)
#   DFE_BENCH_PAGE_ENTRIES  the sizes ("20000 100000")
# Needs node, npm and chromium (sh tools/deps.sh test); playwright-core is
# installed as the browser tests install it, into the build directory.
set -eu
cd "$(dirname "$0")/../.."
build=${DFE_BENCH_PAGE_BUILD:-build-bench-page}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
runs=${DFE_BENCH_PAGE_RUNS:-3}
sizes=${DFE_BENCH_PAGE_ENTRIES:-20000 100000}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_TOOLS=ON -DDFE_BUILD_FUZZ=OFF -DDFE_BUILD_BENCH=ON \
  -DDFE_BUILD_MAN_PAGE=OFF >/dev/null
cmake --build "$build" -j4 --target dfe_convert har_generator urlencoding_dfe >/dev/null
npm_dir=$build/page-bench-npm
sh tests/browser/setup.sh "$(pwd)/tests/browser" "$npm_dir" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entries in $sizes; do
  "$build/bench/har_generator" entries "$entries" > "$work/$entries.har"
  "$build/tools/dfe-convert" --format html -o "$work/$entries.html" har "$work/$entries.har"
done
node bench/page/page_bench.mjs "$npm_dir" "$work" "$runs" $sizes
