#!/bin/sh
# Builds the plug-in and dfe-convert from two copies of the source tree at
# paths of different lengths, one with its build tree inside and one with it
# beside, and compares: the same bytes, and so the same build ID. The build
# type is the default one, whose debug information names source files.
# dfe-convert is built as for an install: a build tree's own names the
# plug-in of that tree, by its path.
# Arguments: the source tree, the cmake program, the C and C++ compilers,
# a scratch directory (removed first).
set -eu
source=$1 cmake=$2 cc=$3 cxx=$4 work=$5

rm -rf "$work"
mkdir -p "$work"
trap 'status=$?; [ $status -eq 0 ] || tail -20 "$work"/*.log 2>/dev/null' EXIT

# The files of the source as it is now: git's list in a checkout (new files
# it does not ignore among them), else everything but build trees.
copy() {
  mkdir -p "$1"
  if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
      (cd "$source" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\n" "$f"; done' files) |
      tar -C "$source" -cf - -T - 2>>"$work/copy.log" | tar -C "$1" -xf -
  else
    (cd "$source" && find . \( -name '.git' -o -path './build*' \) -prune -o \
      \( -type f -o -type l \) -print) | tar -C "$source" -cf - -T - 2>>"$work/copy.log" | tar -C "$1" -xf -
  fi
}

# build NAME SOURCE BUILD: the two programs, nothing else.
build() {
  "$cmake" -S "$2" -B "$3" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_BENCH=OFF \
    -DDFE_BUILD_MAN_PAGE=OFF -DDFE_CONVERT_BUILD_TREE_PLUGIN=OFF >"$work/$1-configure.log" 2>&1
  "$cmake" --build "$3" --target urlencoding_dfe dfe_convert -j"${DFE_JOBS:-4}" \
    >"$work/$1-build.log" 2>&1
}

one=$work/a/src
two=$work/a/much/longer/path/to/another/copy
copy "$one"
copy "$two"
build one "$one" "$one/build"
build two "$two" "$two-build"

build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: //p'
}
for name in src/liburlencoding_dfe.so tools/dfe-convert; do
  first=$one/build/$name second=$two-build/$name
  id=$(build_id "$first")
  [ -n "$id" ] || { echo "$name has no build ID"; exit 1; }
  [ "$id" = "$(build_id "$second")" ] ||
    { echo "$name: build IDs differ: $id, $(build_id "$second")"; exit 1; }
  cmp "$first" "$second" || { echo "$name differs between the two paths"; exit 1; }
  echo "$name: the same bytes from two paths (build ID $id)"
done
rm -rf "$work"
