#!/bin/sh
# The packages of an earlier release, made from the last commit of this
# tree's history whose CMakeLists.txt had that version, with that commit's
# own tools/package.sh, and indexed as an apt repository of one directory
# ("deb [trusted=yes] file:DIR ./"), for the tests that upgrade from it.
# Exits 77 when the history does not reach that far back (a shallow clone).
# Arguments: the source tree, the release version, the output directory.
set -eu
source=$1 version=$2 out=$3
escaped=$(printf '%s' "$version" | sed 's/\./\\./g')
# The commit that changed the version away from it; its parent is the last
# that had it.
changed=$(git -C "$source" log -n 1 --format=%H -G "project\\(urlencoding_dfe VERSION $escaped " -- CMakeLists.txt 2>/dev/null || true)
if [ -z "$changed" ] || ! git -C "$source" rev-parse -q --verify "$changed^" >/dev/null; then
  echo "SKIP: the history holds no commit of version $version"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out/tree" "$out/packages"
git -C "$source" archive "$changed^" | tar -C "$out/tree" -xf -
grep -q "VERSION $version " "$out/tree/CMakeLists.txt" || { echo "$changed^ is not version $version"; exit 1; }
sh "$out/tree/tools/package.sh" "$out/packages" >"$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; exit 1; }
(cd "$out/packages" && dpkg-scanpackages --multiversion . /dev/null >Packages 2>/dev/null)
ls "$out/packages/"*.deb | sed 's|.*/|release package: |'
