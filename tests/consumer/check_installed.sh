#!/bin/sh
# Builds the consumer project against an installed tree alone, runs its
# hosts, and runs the installed dfe-convert, which must load the plug-in
# installed beside it. What the quiet steps write goes to WORK/*.log.
# Arguments: the installed prefix, the consumer project's sources, the cmake
# program, a scratch directory.
set -eu
prefix=$1 consumer=$2 cmake=$3 work=$4

pcdir=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
PKG_CONFIG_PATH=$pcdir "$cmake" -S "$consumer" -B "$work/build" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log"
"$cmake" --build "$work/build" >"$work/build.log"
for host in consumer_cmake consumer_pkgconfig consumer_linked; do
  "$work/build/$host"
  echo "$host: ok"
done

decoded=$(printf 'a+b%%21' | LD_DEBUG=files "$prefix/bin/dfe-convert" raw 2>"$work/host.log")
[ "$decoded" = "a b!" ] || { echo "installed dfe-convert gave '$decoded'"; exit 1; }
grep -q "file=$prefix/.*liburlencoding_dfe\.so\.1 .*dynamically loaded by $prefix/bin/dfe-convert" \
  "$work/host.log" || { echo "installed dfe-convert did not load the installed plug-in"; exit 1; }
echo "installed dfe-convert: ok"
