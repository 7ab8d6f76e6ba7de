#!/bin/sh
# Installs what the plug-in and dfe-convert need (only what is missing),
# builds those two, and decodes the example HTTP traffic with them: the
# converted fields of every exchange and each call's result, as JSON on
# stdout. The build is the default preset's tree (build/) with the tests,
# benchmarks and man page left out; tools/test.sh configures the same tree
# with them and builds on what is there.
set -eu
cd "$(dirname "$0")/.."
# Installer and build chatter go to stderr: stdout is the decoded document
# alone, on the first run as on any other.
sh tools/deps.sh demo >&2
cmake --preset demo >&2
cmake --build --preset demo -j"${DFE_JOBS:-$(nproc)}" >&2
echo "== the manual: build/tools/dfe-convert --help (the man page comes with tools/test.sh)" >&2
echo "== examples/exchange.har, decoded (build/tools/dfe-convert har examples/exchange.har):" >&2
build/tools/dfe-convert har examples/exchange.har
