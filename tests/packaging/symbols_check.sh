#!/bin/sh
# The build checks the plug-in's exports against
# debian/liburlencoding-dfe1.symbols both ways: with one entry point left out
# of the file (an export the file does not know) and with one the library
# lacks, dh_makeshlibs as the package build runs it must fail. It runs on a
# copy of the built tree's debian/, which holds the staged packages.
# Arguments: the built source tree, a scratch directory (removed first).
set -eu
tree=$1 work=$2
symbols=debian/liburlencoding-dfe1.symbols

# A fresh copy of the built tree's debian/ in the scratch directory.
fresh_copy() {
  rm -rf "$work"
  mkdir -p "$work"
  cp -a "$tree/debian" "$work/debian"
}
check_fails() {
  fresh_copy
  (cd "$work" && sed -i "$2" "$symbols" && debian/rules override_dh_makeshlibs) \
    >"$work/makeshlibs.log" 2>&1 &&
    { echo "the build accepts exports with $1:"; cat "$work/makeshlibs.log"; exit 1; }
  grep -q 'dpkg-gensymbols' "$work/makeshlibs.log" ||
    { echo "with $1, the build fails for another reason:"; cat "$work/makeshlibs.log"; exit 1; }
  echo "$1: the build fails"
}
# As it stands, the file passes.
fresh_copy
(cd "$work" && debian/rules override_dh_makeshlibs) >"$work/makeshlibs.log" 2>&1 ||
  { echo "the symbols file as it stands fails:"; cat "$work/makeshlibs.log"; exit 1; }
check_fails "an export missing from the symbols file" '/^ release@Base /d'
check_fails "a symbol the library does not export" '$a\ notAnEntryPoint@Base 1.0.0'
rm -rf "$work"
