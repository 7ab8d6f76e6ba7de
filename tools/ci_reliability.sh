#!/bin/sh
# The reliability part of CI, after the README's test command: the whole
# test suite under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer, then a fuzz smoke of every target (DFE_FUZZ_SECONDS each,
# 60 by default). Each stage prints its time.
set -eu
cd "$(dirname "$0")/.."
DFE_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev llvm-14 valgrind" sh tools/deps.sh
jobs=$(nproc)
started=$(date +%s)

stage() {
  echo "== reliability: $1 ($(($(date +%s) - started))s so far)"
}

# Left out under the sanitizers: tool_installed_consumer builds plain
# programs against the installed, instrumented library, which no sanitizer
# runtime can serve. Under AddressSanitizer the leak checker's own thread
# crashes at the exit of dfe-convert in one HAR case (it reads a bogus
# dynamic TLS entry); that case runs everywhere else.
# The packaging tests (label packaging) are left out too: they build and
# check a plain tree of their own, the same under every preset.
skip_asan_ubsan='^(tool_installed_consumer|ToolHar\.ResponseContentIsDecodedFromBase64BeforeTheCall)$'
skip_tsan='^tool_installed_consumer$'

for preset in asan-ubsan tsan; do
  stage "$preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  stage "$preset tests"
  if [ "$preset" = asan-ubsan ]; then skip=$skip_asan_ubsan; else skip=$skip_tsan; fi
  ctest --preset "$preset" -j"$jobs" -E "$skip" -LE packaging
done

stage "fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
stage "fuzz smoke"
sh fuzz/run.sh "${DFE_FUZZ_SECONDS:-60}"
stage "done"
