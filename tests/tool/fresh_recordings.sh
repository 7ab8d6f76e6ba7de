#!/bin/sh
# Usage: fresh_recordings.sh COMMAND [ARG...]
# Records the traffic of tests/fixtures/record/record_fresh.sh into a new
# directory and runs `COMMAND ARG... DIR` on it: the tests then hold the
# HAR that today's chromium, mitmproxy and curl write, not only what they
# wrote when the fixtures were committed. The directory goes at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/need.sh"
need python3 python3
need node nodejs
need chromium chromium
need mitmdump mitmproxy
need curl curl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s)
sh "$here/../fixtures/record/record_fresh.sh" "$work" >&2
echo "recorded in $(($(date +%s) - start)) s" >&2
"$@" "$work"
