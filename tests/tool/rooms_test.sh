#!/bin/sh
# Usage: rooms_test.sh SOURCE_DIR
# The rooms of dfe-convert include only downward: in a copy of the project
# where reading/ includes a header of writing/, the build of reading fails,
# naming the file and the rule; the copy as it is builds that step.
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
for part in CMakeLists.txt cmake contract include src tools; do cp -R "$source_dir/$part" "$work/tree/"; done
configure() {
  cmake -S "$work/tree" -B "$work/build" -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_BENCH=OFF \
    -DDFE_BUILD_MAN_PAGE=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
}
configure
cmake --build "$work/build" --target dfe_convert_reading_includes >"$work/good.log" 2>&1 ||
  { cat "$work/good.log"; echo "rooms: the unchanged tree failed its include check"; exit 1; }
printf '#include "writing/har_writer.h"\n' > "$work/tree/tools/dfe_convert/reading/upward.h"
configure
if cmake --build "$work/build" --target dfe_convert_reading_includes >"$work/bad.log" 2>&1; then
  echo "rooms: reading/ included writing/ and the build went on"; exit 1
fi
# CMake folds the message over lines.
tr -s ' \n' ' ' < "$work/bad.log" | grep -q 'reading/upward.h: #include "writing/har_writer.h": reading/ may include only' ||
  { cat "$work/bad.log"; echo "rooms: the failure does not name the file and the rule"; exit 1; }
echo "rooms: an include against the direction fails the build"
