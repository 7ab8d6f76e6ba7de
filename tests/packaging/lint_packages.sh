#!/bin/sh
# lintian on every package made: no error. Its warnings and notes are printed
# for the log.
# Argument: the directory of the .deb and .ddeb files.
set -eu
packages=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
lintian --fail-on error --display-level '>=info' --pedantic \
  "$packages"/*.deb "$packages"/*.ddeb >"$log" 2>&1 || status=$?
# lintian's note that it runs as root is no finding.
grep -v '^running with root privileges' "$log" || true
[ "$status" -eq 0 ] || { echo "lintian reports errors (exit $status)"; exit 1; }
echo "lintian: no error"
