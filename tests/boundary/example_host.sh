#!/bin/sh
# Runs the host of examples/host.c: on the plug-in it prints exactly the
# expected lines; on a path that does not exist, or on a library without
# the entry points, one line with dlerror()'s text and exit 1.
# Arguments: the program, the plug-in, the expected output, a shared library
# that is not the plug-in.
set -eu
host=$1 plugin=$2 expected=$3 other=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
missing=$work/no/such/liburlencoding_dfe.so.1

# check STATUS STDOUT STDERR [ARGUMENT]: the program's exit status, its
# output (a file) and its one line on stderr (or nothing).
check() {
  status=$1 out=$2 err=$3
  shift 3
  got=0
  "$host" "$@" >"$work/out" 2>"$work/err" || got=$?
  [ "$got" -eq "$status" ] || { echo "host $*: exit $got, not $status"; cat "$work/err"; exit 1; }
  cmp -s "$out" "$work/out" || { echo "host $*: other output"; diff "$out" "$work/out"; exit 1; }
  [ "$(cat "$work/err")" = "$err" ] || { echo "host $*: stderr '$(cat "$work/err")', not '$err'"; exit 1; }
  echo "host $*: ok"
}

check 0 "$expected" "" "$plugin"
check 1 /dev/null "host: $missing: cannot open shared object file: No such file or directory" "$missing"
check 1 /dev/null "host: $other: undefined symbol: perProcessInit" "$other"
check 2 /dev/null "usage: host [PLUGIN]" "$plugin" extra
