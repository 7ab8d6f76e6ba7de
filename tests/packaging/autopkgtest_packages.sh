#!/bin/sh
# autopkgtest on the packages: the tests of debian/tests run in a fresh
# minimal chroot of this system's release, made with debootstrap from the
# package mirror apt uses, with the packages and what the tests depend on
# installed there. Skipped (exit 77) when that mirror does not answer.
# Arguments: the directory of the .deb files and the .dsc, a scratch
# directory (removed first).
set -eu
packages=$1 work=$2
. "$(dirname "$0")/../support/need.sh"
need autopkgtest autopkgtest
WHAT=autopkgtest . "$(dirname "$0")/chroot.sh"

fresh_chroot 60
status=0
autopkgtest --output-dir="$work/output" "$packages"/*.deb "$packages"/*.dsc \
  -- chroot "$chroot" >"$work/autopkgtest.log" 2>&1 || status=$?
cat "$work/output/summary" 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "autopkgtest failed (exit $status)"; exit 1; }
echo "autopkgtest in a fresh $RELEASE chroot: ok"
rm -rf "$work"
