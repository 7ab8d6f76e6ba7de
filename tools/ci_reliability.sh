#!/bin/sh
# The reliability part of CI, after the README's test command: the whole
# test suite under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer, then a fuzz smoke of every target (DFE_FUZZ_SECONDS each,
# 60 by default). Each stage prints its time.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh test fuzz
jobs=$(nproc)
started=$(date +%s)

stage() {
  echo "== reliability: $1 ($(($(date +%s) - started))s so far)"
}

# Left out under the sanitizers: tool_installed_consumer builds plain
# programs against the installed, instrumented library, which no sanitizer
# runtime can serve.
# The asan-ubsan preset sets intercept_tls_get_addr=0: with it on, the
# sanitizer runtime of gcc 12 and clang 14 takes any dynamic TLS block that
# starts 16 bytes past a page boundary for a glibc 2.19-2.24 block, reads the
# two words before it (its own chunk header) as the block's bounds, and
# LeakSanitizer's thread dies scanning that range at exit ("Tracer caught
# signal 11"; "ASAN_OPTIONS=verbosity=2" shows "glibc >=2.19 suspected;
# tls={0x13a 0x1000001102}"). The block is libgnutls's (libcurl -> librtmp),
# and where it lands depends only on the program's earlier allocations. An
# instrumented C host that mallocs 127 blocks of 16 bytes, dlopens a library
# with one __thread int, touches it and exits crashes the same way, and no
# longer does with the option off: not our code.
# The packaging tests (label packaging) are left out too: they build and
# check a plain tree of their own, the same under every preset; so are the
# browser tests (label browser): the page is the same whatever the build,
# and its values are checked under the sanitizers by tool_html_page_test.
skip='^tool_installed_consumer$'

for preset in asan-ubsan tsan; do
  stage "$preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  stage "$preset tests"
  ctest --preset "$preset" -j"$jobs" -E "$skip" -LE 'packaging|browser'
done

stage "fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
stage "fuzz smoke"
sh fuzz/run.sh "${DFE_FUZZ_SECONDS:-60}"
stage "done"
