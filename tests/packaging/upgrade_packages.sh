#!/bin/sh
# A host built against one version keeps working after an upgrade to the
# next, and the packages leave nothing behind them. The source package is
# unpacked and its version bumped by one patch level (CMakeLists.txt and a
# new changelog entry), and packages are made of it. Into a dpkg root: this
# version's packages, the consumer project built against them, then the next
# version's packages over them, which remove this version's library file.
# The consumer's hosts must still load and run the plug-in (by its soname).
# Last, remove and purge: no file of ours stays and no package is left in
# dpkg's "config-files" state.
# Arguments: the directory of this version's packages, the consumer
# project's sources, the cmake program, the project version, a scratch
# directory.
set -eu
packages=$1 consumer=$2 cmake=$3 version=$4 work=$5
. "$(dirname "$0")/dpkg_root.sh"

rm -rf "$work"
mkdir -p "$work"
trap 'status=$?; [ $status -eq 0 ] || cat "$work"/*.log 2>/dev/null' EXIT
next=${version%.*}.$((${version##*.} + 1))

source=$work/source
dpkg-source -x "$packages"/*.dsc "$source" >"$work/unpack.log" 2>&1
sed -i "s/^project(urlencoding_dfe VERSION $version /project(urlencoding_dfe VERSION $next /" \
  "$source/CMakeLists.txt"
grep -q "VERSION $next " "$source/CMakeLists.txt" || { echo "no project(VERSION $version ...)"; exit 1; }
maintainer=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Maintainer)
date=$(date -R -u -d "@$(($(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp) + 86400))")
{
  printf 'urlencoding-dfe (%s-1) unstable; urgency=medium\n\n' "$next"
  printf '  * New upstream release.\n\n -- %s  %s\n\n' "$maintainer" "$date"
  cat "$source/debian/changelog"
} >"$work/changelog"
mv "$work/changelog" "$source/debian/changelog"
DFE_JOBS=${DFE_JOBS:-4} sh "$source/tools/package.sh" "$work/next" >"$work/package.log" 2>&1

root=$work/root
dpkg_root_init "$root"
dpkg_root "$root" --install $(root_packages "$packages") >"$work/dpkg.log" 2>&1
PKG_CONFIG_PATH=$(dirname "$(find "$root" -name urlencoding_dfe.pc)") PKG_CONFIG_SYSROOT_DIR=$root \
  "$cmake" -S "$consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$root/usr" >"$work/configure.log"
"$cmake" --build "$work/build" >"$work/build.log"

dpkg_root "$root" --install $(root_packages "$work/next") >>"$work/dpkg.log" 2>&1
libdir=$root/usr/lib/$(dpkg-architecture -q DEB_HOST_MULTIARCH)
[ ! -e "$libdir/liburlencoding_dfe.so.$version" ] && [ -f "$libdir/liburlencoding_dfe.so.$next" ] ||
  { echo "the upgrade to $next did not replace liburlencoding_dfe.so.$version"; ls -l "$libdir"; exit 1; }
for host in consumer_cmake consumer_pkgconfig consumer_linked; do
  "$work/build/$host" || { echo "$host, built against $version, fails after the upgrade to $next"; exit 1; }
done
echo "hosts built against $version run on $next: ok"

names=$(for package in $(root_packages "$work/next"); do dpkg-deb -f "$package" Package; done)
dpkg_root "$root" --remove $names >>"$work/dpkg.log" 2>&1
left=$(dpkg_root "$root" -l 2>/dev/null | awk '/^[a-z][a-z] / && $1 != "un" {print $1, $2}')
[ -z "$left" ] || { echo "left in dpkg's database after remove: $left"; exit 1; }
dpkg_root "$root" --purge $names >>"$work/dpkg.log" 2>&1
files=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
[ -z "$files" ] || { echo "left after purge: $files"; exit 1; }
echo "remove and purge leave nothing: ok"
rm -rf "$work"
