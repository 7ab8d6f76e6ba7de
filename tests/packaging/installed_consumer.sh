#!/bin/sh
# Installs the build tree into a temporary prefix and checks the consumer
# project and dfe-convert against that prefix alone; the pkg-config file
# written at install time names that prefix.
# Arguments: the build tree, the consumer project's sources, the cmake
# program, a shared library that is not the plug-in.
set -eu
build=$1 consumer=$2 cmake=$3 not_a_plugin=$4

work=$(mktemp -d)
# On failure, show what the quiet steps wrote before it goes.
trap 'status=$?; [ $status -eq 0 ] || cat "$work"/*.log 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"
pcdir=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
written=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=prefix urlencoding_dfe)
[ "$written" = "$prefix" ] || { echo "the pkg-config file names prefix '$written', not '$prefix'"; exit 1; }
sh "$consumer/check_installed.sh" "$prefix" "$consumer" "$cmake" "$work" "$not_a_plugin"
