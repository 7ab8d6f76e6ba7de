#!/bin/sh
# Builds the consumer project against an installed tree alone, runs its
# hosts, and runs the installed dfe-convert, which must load the plug-in
# installed beside it. What the quiet steps write goes to WORK/*.log.
# Arguments: the installed prefix, the consumer project's sources, the cmake
# program, a scratch directory, a shared library that is not the plug-in.
set -eu
prefix=$1 consumer=$2 cmake=$3 work=$4 not_a_plugin=$5

pcdir=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
PKG_CONFIG_PATH=$pcdir "$cmake" -S "$consumer" -B "$work/build" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log"
"$cmake" --build "$work/build" >"$work/build.log"
for host in consumer_cmake consumer_pkgconfig consumer_linked; do
  "$work/build/$host"
  echo "$host: ok"
done

decoded=$(printf 'a+b%%21' | "$prefix/bin/dfe-convert" raw 2>"$work/host.log")
[ "$decoded" = "a b!" ] || { echo "installed dfe-convert gave '$decoded'"; exit 1; }

# Which plug-in it loaded: in a copy of the prefix whose plug-in is another
# library, the copy's dfe-convert must refuse the copy's file, by its path.
copy=$work/copy
cp -a "$prefix" "$copy"
find "$copy" -name 'liburlencoding_dfe.so*' | while read -r file; do
  rm -f "$file"
  cp "$not_a_plugin" "$file"
done
if printf 'a' | "$copy/bin/dfe-convert" raw >/dev/null 2>"$work/copy.log"; then
  echo "dfe-convert in the copy converted without the plug-in beside it"; exit 1
fi
[ "$(wc -l <"$work/copy.log")" -eq 1 ] || { echo "dfe-convert in the copy wrote more than one line"; exit 1; }
refused=$(cat "$work/copy.log")
case $refused in
  "dfe-convert: $copy/bin/"*"/liburlencoding_dfe.so."*": not the plug-in: it has no entry point '"*"'") ;;
  *) echo "dfe-convert in the copy did not name the file beside it: $refused"; exit 1 ;;
esac
echo "installed dfe-convert: ok"
