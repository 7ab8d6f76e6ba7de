#!/bin/sh
# Installs the build tree into a temporary prefix, builds the consumer project
# against that prefix alone, runs its hosts, and runs the installed
# dfe-convert, which must load the plug-in installed beside it.
# Arguments: the build tree, the consumer project's sources, the cmake program.
set -eu
build=$1 consumer=$2 cmake=$3

work=$(mktemp -d)
# On failure, show what the quiet steps wrote before it goes.
trap 'status=$?; [ $status -eq 0 ] || cat "$work"/*.log "$work"/*.err 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"
pcdir=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
PKG_CONFIG_PATH=$pcdir "$cmake" -S "$consumer" -B "$work/build" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log"
"$cmake" --build "$work/build" >"$work/build.log"
for host in consumer_cmake consumer_pkgconfig consumer_linked; do
  "$work/build/$host"
  echo "$host: ok"
done

decoded=$(printf 'a+b%%21' | LD_DEBUG=files "$prefix/bin/dfe-convert" raw 2>"$work/host.err")
[ "$decoded" = "a b!" ] || { echo "installed dfe-convert gave '$decoded'"; exit 1; }
grep -q "file=$prefix/.*liburlencoding_dfe\.so\.1 .*dynamically loaded by $prefix/bin/dfe-convert" \
  "$work/host.err" || { echo "installed dfe-convert did not load the installed plug-in"; exit 1; }
echo "installed dfe-convert: ok"
