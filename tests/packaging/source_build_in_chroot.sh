#!/bin/sh
# The source package builds on a fresh system that has only what its
# Build-Depends bring: in a minimal chroot of this system's release (from the
# package mirror apt uses), apt-get build-dep installs them and
# dpkg-buildpackage makes the binary packages. Skipped (exit 77) when that
# mirror does not answer.
# Arguments: the directory of the source package (.dsc and its tarballs), a
# scratch directory (removed first).
set -eu
packages=$1 work=$2
WHAT="the build in a chroot" . "$(dirname "$0")/chroot.sh"

fresh_chroot 60
mkdir "$chroot/build"
cp "$packages"/*.dsc "$packages"/*.tar.* "$chroot/build/"
dsc=$(basename "$packages"/*.dsc)
in_chroot DEBIAN_FRONTEND=noninteractive apt-get update >"$work/build-dep.log" 2>&1
in_chroot DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends "/build/$dsc" \
  >>"$work/build-dep.log" 2>&1
in_chroot DEBIAN_FRONTEND=noninteractive sh -c "cd /build && dpkg-source -x $dsc source && cd source &&
  DEB_BUILD_OPTIONS=parallel=${DFE_JOBS:-4} dpkg-buildpackage -us -uc -b" >"$work/build.log" 2>&1
ls "$chroot/build/"*.deb | sed 's|.*/|built in the chroot: |'
echo "the source package builds from its Build-Depends alone: ok"
rm -rf "$work"
