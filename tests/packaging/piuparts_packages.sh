#!/bin/sh
# piuparts on the packages: in a fresh chroot of this system's release, made
# from the package mirror apt uses, they install with their dependencies,
# then remove and purge leaving the system as it was. Skipped (exit 77) when
# that mirror does not answer.
# Argument: the directory of the .deb files.
set -eu
packages=$1
. "$(dirname "$0")/../support/need.sh"
need piuparts piuparts

WHAT=piuparts . "$(dirname "$0")/chroot.sh"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
piuparts --distribution="$RELEASE" --mirror="$MIRROR" --no-upgrade-test \
  --log-file="$log" "$packages"/*.deb >/dev/null 2>&1 || status=$?
grep -E ' (PASS|FAIL|ERROR): ' "$log" || true
[ "$status" -eq 0 ] || { echo "piuparts failed (exit $status); its log ends:"; tail -40 "$log"; exit 1; }
echo "piuparts on $MIRROR $RELEASE: ok"
