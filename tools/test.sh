#!/bin/sh
# Installs what is missing, builds the default preset, and runs the whole
# test suite.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh test
cmake --preset default
cmake --build --preset default -j"$(nproc)"
ctest --preset default -j"$(nproc)"
