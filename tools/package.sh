#!/bin/sh
# Builds the Debian packages: configures a build tree of its own for /usr with
# Debian's hardening flags, builds it, and has CPack make the packages.
# Usage: tools/package.sh [BUILD_DIR]   (default: build-deb in the source tree)
# The paths of the packages made go to stdout, one a line; the rest to stderr.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source/build-deb}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cd "$source"
sh tools/deps.sh

# The flags Debian builds its own packages with (dpkg-buildflags). CMake reads
# CFLAGS, CXXFLAGS and LDFLAGS but not CPPFLAGS, which carries the fortify
# level: it joins the other two.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS" \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DDFE_BUILD_TESTS=OFF -DDFE_BUILD_BENCH=OFF -DDFE_BUILD_FUZZ=OFF >&2
cmake --build "$build" --parallel "${DFE_JOBS:-$(nproc)}" >&2
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB) >&2
ls -d "$build"/packages/*.deb "$build"/packages/*.ddeb
