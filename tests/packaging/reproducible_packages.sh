#!/bin/sh
# Builds the packages a second time and compares: the source and binary
# packages of one tree with one SOURCE_DATE_EPOCH (the changelog's) must be
# the same bytes. The second build differs from the first in all else it
# can: it is made later, in another directory, from the source package
# unpacked (not a git checkout) with every file's time set to now. The
# .buildinfo says when it was built (Build-Date), and so the .changes, which
# lists its size and checksums, differs too: in those lines and no others.
# Arguments: the directory of the first build's files, a scratch directory
# (removed first).
set -eu
first=$1 work=$2

rm -rf "$work"
mkdir -p "$work"
trap 'status=$?; [ $status -eq 0 ] || tail -40 "$work"/*.log 2>/dev/null' EXIT
dpkg-source -x "$first"/*.dsc "$work/source" >"$work/unpack.log" 2>&1
find "$work/source" -exec touch {} +
second=$work/in/another/place
DFE_JOBS=${DFE_JOBS:-4} sh "$work/source/tools/package.sh" "$second" >"$work/package.log" 2>&1
count=0
for file in "$first"/*.deb "$first"/*.dsc "$first"/*.tar.*; do
  name=$(basename "$file")
  cmp "$file" "$second/$name" || { echo "$name differs between two builds"; exit 1; }
  count=$((count + 1))
done
[ "$count" -ge 8 ] || { echo "only $count files to compare"; exit 1; }
echo "$count files, the same bytes in two builds: ok"

# same_but PATTERN FILE: FILE of the two builds, but for its lines that
# match PATTERN.
same_but() {
  name=$(basename "$2")
  grep -v -- "$1" "$2" >"$work/first" || true
  grep -v -- "$1" "$second/$name" >"$work/second" || true
  diff "$work/first" "$work/second" ||
    { echo "$name differs between two builds in more than the lines of '$1'"; exit 1; }
  echo "$name, the same in two builds but for the lines of '$1': ok"
}
same_but '^Build-Date: ' "$first"/*.buildinfo
same_but '\.buildinfo$' "$first"/*.changes
rm -rf "$work"
