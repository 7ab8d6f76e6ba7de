#!/bin/sh
# Runs every fuzz target (or those named) for SECONDS each, one after the
# other, starting from its seed corpus; inputs that find new coverage are
# kept in fuzz/corpus-work/<target>/, findings in build-fuzz/findings/.
# Exits non-zero when any target found something.
#
#   fuzz/run.sh SECONDS [target...]
#
# Build the targets first: cmake --preset fuzz && cmake --build --preset fuzz
# FUZZ_BUILD_DIR names another build directory; FUZZ_ARGS adds libFuzzer
# options (for example "-jobs=2 -workers=2").
set -eu
[ $# -ge 1 ] || { echo "usage: $0 SECONDS [target...]" >&2; exit 2; }
seconds=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=${*:-decode_fuzzer encode_fuzzer entity_fuzzer settings_fuzzer har_fuzzer http_fuzzer}

# Findings name functions and lines, not bare addresses.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer-14 >/dev/null; then
  export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14)
fi

status=0
for target in $targets; do
  binary=$build/fuzz/$target
  [ -x "$binary" ] || { echo "$target: not built in $build" >&2; exit 2; }
  work=$root/fuzz/corpus-work/$target
  findings=$build/findings/$target
  mkdir -p "$work" "$findings"
  log=$build/findings/$target.log
  echo "== $target: ${seconds}s"
  if "$binary" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$findings/" ${FUZZ_ARGS:-} \
      "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 3 "$log"
  else
    echo "$target: FINDING, see $log and $findings/" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
