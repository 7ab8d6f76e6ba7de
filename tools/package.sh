#!/bin/sh
# Builds the Debian source and binary packages as Debian builds its own:
# dpkg-buildpackage over debian/ (debhelper, CMake), in a clean copy of the
# source tree, so the checkout itself gets nothing written into it.
# Usage: tools/package.sh [OUT_DIR]   (default: build-deb in the source tree)
# OUT_DIR gets the copy (NAME-VERSION/) and, beside it, what dpkg-buildpackage
# makes: the upstream tarball, .debian.tar.xz, .dsc, .buildinfo, .changes and
# the .deb packages, -dbgsym ones among them. Their paths go to stdout, one
# a line; the rest to stderr. Every date in them is the top changelog
# entry's unless SOURCE_DATE_EPOCH says otherwise, so two runs make the same
# files.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-$source/build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
sh "$source/tools/deps.sh" package

cd "$source"
name=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}
export SOURCE_DATE_EPOCH
umask 022

# The files of the source: git's list when the tree is a checkout of its own
# (tracked files and new ones it does not ignore), else everything but build
# trees and quilt's record of the patches applied (an unpacked source
# package has one).
source_files() {
  if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
      xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\n" "$f"; done' files
  else
    find . \( -name '.git' -o -path './build*' -o -path './out' -o -path './.pc' \) -prune -o \
      \( -type f -o -type l \) -print | sed 's|^\./||'
  fi
}

tree=$out/$name-$upstream
rm -rf "$tree" "$out/${name}_"* "$out"/*.deb
mkdir "$tree"
# OUT_DIR itself may lie in the source tree: it is no part of the source.
case $out/ in
  "$source"/*) inside=${out#"$source"/}/ ;;
  *) inside=/ ;;
esac
source_files | awk -v inside="$inside" 'index($0, inside) != 1' | LC_ALL=C sort >"$out/files"
tar -cf - -T "$out/files" | tar -C "$tree" -xf -
rm "$out/files"
# A checkout made under another umask (077) has other modes: every file of
# the source gets the modes its owner's bits say, readable by all.
chmod -R u+rw,go=u-w "$tree"

# The upstream tarball is the tree without debian/, every entry of it dated
# and owned alike.
tar -C "$out" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
  --numeric-owner --mode=u+rw,go=u-w --exclude="$name-$upstream/debian" \
  -cf - "$name-$upstream" | xz -6 -T1 >"$out/${name}_$upstream.orig.tar.xz"

jobs=${DFE_JOBS:-$(nproc)}
# The system's own programs, as a Debian build has them: an interpreter
# installed elsewhere (a python3 of another make) would build the Python
# module without Debian's modules.
(cd "$tree" && PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc) >&2
ls -d "$out/${name}_"*.dsc "$out/${name}_"*.changes "$out/${name}_"*.buildinfo \
  "$out"/*.deb
