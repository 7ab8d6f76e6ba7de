#!/bin/sh
# Installs what is missing, builds the plug-in and the command-line host, and
# decodes the example HTTP traffic with them: the converted fields of every
# exchange and each call's result, as JSON on stdout.
set -eu
cd "$(dirname "$0")/.."
# Installer and build chatter go to stderr: stdout is the decoded document
# alone, on the first run as on any other.
sh tools/deps.sh >&2
cmake --preset default >&2
cmake --build --preset default -j"$(nproc)" --target dfe_convert >&2
echo "== examples/exchange.har, decoded (build/tools/dfe-convert har examples/exchange.har):" >&2
build/tools/dfe-convert har examples/exchange.har
