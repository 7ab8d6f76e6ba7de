#!/bin/sh
# The installed, gzipped man page renders with man and lints clean with groff
# and mandoc, and man itself reports no formatting warning.
# Argument: the .1.gz file.
set -eu
page=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$page" >"$work/page.1"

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
echo "man page: ok"
