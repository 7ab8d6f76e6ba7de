#!/bin/sh
# The top entry of debian/changelog is a revision of the project's version.
# Arguments: debian/changelog, the project version.
set -eu
changelog=$1 version=$2
packaged=$(dpkg-parsechangelog -l "$changelog" -S Version)
[ "${packaged%-*}" = "$version" ] ||
  { echo "debian/changelog is at $packaged, project(VERSION) at $version"; exit 1; }
echo "debian/changelog $packaged: ok"
