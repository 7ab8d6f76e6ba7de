#!/bin/sh
# Usage: har_fixed_point.sh [--gzip] DFE_CONVERT FILE|DIR...
# Each recording, decoded and encoded back with no edit between
# (`dfe-convert --format har har FILE | dfe-convert --encode --format har har -`),
# comes back byte for byte: a replay of it sends what was recorded, and
# nothing the user did not touch shows in a diff. A gzip file comes back as
# its inflated text. A DIR stands for every *.har in it; --gzip tests a gzip
# copy of each FILE instead of the FILE.
set -eu
. "$(dirname "$0")/../support/need.sh"
gzip_copy=false
[ "$1" = --gzip ] && { gzip_copy=true; shift; }
program=$1; shift
need cmp diffutils
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for arg; do
  if [ -d "$arg" ]; then set -- "$@" "${arg%/}"/*.har; else set -- "$@" "$arg"; fi
  shift
done
[ $# -gt 0 ] || { echo "fixed point: no recording given" >&2; exit 1; }
failed=0
for file; do
  if $gzip_copy; then
    need gzip gzip
    gzip -c "$file" > "$work/input.har.gz"
    input=$work/input.har.gz
  else
    input=$file
  fi
  # What must come back: the text as the user sees it, inflated.
  if [ "$(od -An -tx1 -N2 "$input" | tr -d ' \n')" = 1f8b ]; then
    need gzip gzip
    gzip -dc "$input" > "$work/expected"
  else
    cp "$input" "$work/expected"
  fi
  # A pipe hides the first program's exit status: each writes its own.
  { "$program" --format har har "$input" 2> "$work/decode.err"; echo $? > "$work/decode.rc"; } |
    { "$program" --encode --format har har - > "$work/back" 2> "$work/encode.err"; echo $? > "$work/encode.rc"; }
  if [ "$(cat "$work/decode.rc") $(cat "$work/encode.rc")" != "0 0" ]; then
    echo "FAIL $file: decode exited $(cat "$work/decode.rc"), encode exited $(cat "$work/encode.rc")"
    cat "$work/decode.err" "$work/encode.err"
    failed=$((failed + 1))
  elif ! cmp -s "$work/expected" "$work/back"; then
    echo "FAIL $file: decoded and encoded back, it is not the same bytes ($(cmp "$work/expected" "$work/back" 2>&1 | head -n 1))"
    diff "$work/expected" "$work/back" | head -n 20 || true
    failed=$((failed + 1))
  else
    echo "ok   $file"
  fi
done
echo "$(($# - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
