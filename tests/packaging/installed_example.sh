#!/bin/sh
# Installs the build tree into a temporary prefix and builds and runs the
# host of examples/host.c as a user does: compiled with pkg-config's flags,
# given the plug-in pkg-config names, which is the soname file installed.
# Arguments: the build tree, the cmake program, the C compiler, examples/.
set -eu
build=$1 cmake=$2 cc=$3 examples=$4

. "$(dirname "$0")/temp_prefix.sh"
install_into_temp_prefix "$build" "$cmake"
plugin=$(pkg-config --variable=plugin urlencoding_dfe)
installed=$(find "$prefix" -name liburlencoding_dfe.so.1)
[ -n "$installed" ] && [ "$plugin" = "$installed" ] ||
  { echo "pkg-config names the plug-in '$plugin', installed as '$installed'"; exit 1; }

# shellcheck disable=SC2046 # the flags are words of their own
"$cc" -std=c11 $(pkg-config --cflags urlencoding_dfe) -o "$work/host" "$examples/host.c" -ldl
"$work/host" "$plugin" >"$work/out"
diff "$examples/host.expected" "$work/out" || { echo "the installed host's output differs"; exit 1; }
echo "host on $plugin: ok"
