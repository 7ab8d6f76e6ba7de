#!/bin/sh
# The installed man page renders with man and lints clean with groff
# and mandoc, and man itself reports no formatting warning.
# Argument: the .1 file.
set -eu
page=$1
. "$(dirname "$0")/../support/need.sh"
need groff groff-base
need mandoc mandoc
need man man-db
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$page" "$work/page.1"

fail() { echo "$1:"; cat "$work/out"; exit 1; }
groff -man -ww -z "$work/page.1" >"$work/out" 2>&1 && [ ! -s "$work/out" ] ||
  fail "groff -man -ww warns"
mandoc -T lint -W warning "$work/page.1" >"$work/out" 2>&1 || fail "mandoc -T lint warns"
MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/out" &&
  [ ! -s "$work/out" ] || fail "man -l warns"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES EXAMPLES COPYRIGHT; do
  grep -q "^$heading\$" "$work/page.txt" || { echo "no $heading section"; exit 1; }
done
grep -q '^ *dfe-convert - convert HTTP traffic' "$work/page.txt" ||
  { echo "NAME line missing"; exit 1; }
# The examples show the HAR workflow: decode to a HAR, edit, encode back.
examples=$(sed -n '/^EXAMPLES$/,/^COPYRIGHT$/p' "$work/page.txt")
for part in "dfe-convert --format har -o decoded.har" "jq '.log.entries[0].request.queryString[0].value" \
            "dfe-convert --encode --format har" "| dfe-convert raw"; do
  echo "$examples" | grep -qF -- "$part" || { echo "no example with: $part"; exit 1; }
done
echo "man page: ok"
