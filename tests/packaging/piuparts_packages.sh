#!/bin/sh
# piuparts on the packages: in a fresh chroot of this system's release, made
# from the package mirror apt uses, they install with their dependencies,
# then remove and purge leaving the system as it was. Skipped (exit 77) when
# that mirror does not answer.
# With a second argument, the directory of an earlier release's packages as
# an apt repository (release_packages.sh): they are installed first and
# upgraded to these.
# Arguments: the directory of the .deb files [, the earlier release's].
set -eu
packages=$1 earlier=${2:-}
. "$(dirname "$0")/../support/need.sh"
need piuparts piuparts

WHAT=piuparts . "$(dirname "$0")/chroot.sh"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
if [ -n "$earlier" ] && [ ! -f "$earlier/Packages" ]; then
  echo "no earlier release's packages in $earlier: no upgrade from them tested"
  earlier=
fi
if [ -n "$earlier" ]; then
  set -- --bindmount="$earlier" --extra-repo="deb [trusted=yes] file:$earlier ./"
else
  set -- --no-upgrade-test
fi
piuparts --distribution="$RELEASE" --mirror="$MIRROR" "$@" \
  --log-file="$log" "$packages"/*.deb >/dev/null 2>&1 || status=$?
grep -E ' (PASS|FAIL|ERROR): ' "$log" || true
[ "$status" -eq 0 ] || { echo "piuparts failed (exit $status); its log ends:"; tail -40 "$log"; exit 1; }
echo "piuparts on $MIRROR $RELEASE: ok"
