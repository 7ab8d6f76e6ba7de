#!/bin/sh
# Installs the build tree into a temporary prefix and checks the consumer
# project and dfe-convert against that prefix alone; the pkg-config file
# written at install time names that prefix.
# Arguments: the build tree, the consumer project's sources, the cmake
# program, a shared library that is not the plug-in.
set -eu
build=$1 consumer=$2 cmake=$3 not_a_plugin=$4

. "$(dirname "$0")/temp_prefix.sh"
install_into_temp_prefix "$build" "$cmake"
written=$(pkg-config --variable=prefix urlencoding_dfe)
[ "$written" = "$prefix" ] || { echo "the pkg-config file names prefix '$written', not '$prefix'"; exit 1; }
sh "$consumer/check_installed.sh" "$prefix" "$consumer" "$cmake" "$work" "$not_a_plugin"
