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

rm -rf "$work"
mkdir -p "$work"
trap 'status=$?; [ $status -eq 0 ] || tail -60 "$work"/*.log 2>/dev/null' EXIT
chroot=$work/chroot
make_chroot "$chroot" "$work/debootstrap.log"
mkdir "$chroot/build"
cp "$packages"/*.dsc "$packages"/*.tar.* "$chroot/build/"
dsc=$(basename "$packages"/*.dsc)
in_chroot() {
  chroot "$chroot" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
in_chroot apt-get update >"$work/build-dep.log" 2>&1
in_chroot apt-get build-dep -y --no-install-recommends "/build/$dsc" >>"$work/build-dep.log" 2>&1
in_chroot sh -c "cd /build && dpkg-source -x $dsc source && cd source &&
  DEB_BUILD_OPTIONS=parallel=${DFE_JOBS:-4} dpkg-buildpackage -us -uc -b" >"$work/build.log" 2>&1
ls "$chroot/build/"*.deb | sed 's|.*/|built in the chroot: |'
echo "the source package builds from its Build-Depends alone: ok"
rm -rf "$work"
