#!/bin/sh
# Installs every package made into a root of its own with dpkg and uses them
# from there: the consumer project builds and runs against the root alone,
# the installed dfe-convert decodes the installed example as the demo does,
# pkg-config gives a host no flags but the library's name, every file names
# the project's version, the Multi-Arch fields are Debian's, and the binaries
# are stripped with their compressed debug symbols in the -dbgsym packages.
# Arguments: the packages' directory, the consumer project's sources, the
# cmake program, the project version, a shared library that is not the
# plug-in.
set -eu
packages=$1 consumer=$2 cmake=$3 version=$4 not_a_plugin=$5
. "$(dirname "$0")/dpkg_root.sh"
. "$(dirname "$0")/../support/need.sh"
need file file

work=$(mktemp -d)
trap 'status=$?; [ $status -eq 0 ] || cat "$work"/*.log 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
dpkg_root_init "$root"
dpkg_root "$root" --install $(root_packages "$packages") >"$work/dpkg.log" 2>&1
prefix=$root/usr
# The .pc file names /usr: pkg-config puts the root in front of its paths.
PKG_CONFIG_SYSROOT_DIR=$root sh "$consumer/check_installed.sh" \
  "$prefix" "$consumer" "$cmake" "$work" "$not_a_plugin"

examples=$prefix/share/doc/dfe-convert/examples
"$prefix/bin/dfe-convert" --report none har "$examples/exchange.har" >"$work/exchange.json"
cmp "$work/exchange.json" "$examples/exchange.expected.json" ||
  { echo "the installed dfe-convert decoded the installed example otherwise"; exit 1; }
echo "installed dfe-convert on the installed example: ok"

expect() {
  [ "$2" = "$3" ] || { echo "$1 is '$2', not '$3'"; exit 1; }
}
pcdir=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
# /usr/include and the multiarch library directory are the system's own:
# a host built against the package gets no -I or -L for them.
expect "pkg-config --cflags --libs" \
  "$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs urlencoding_dfe | sed 's/ *$//')" \
  "-lurlencoding_dfe"
expect "pkg-config's plugin" "$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=plugin urlencoding_dfe)" \
  "/usr/lib/$(dpkg-architecture -q DEB_HOST_MULTIARCH)/liburlencoding_dfe.so.${version%%.*}"

library=$(find "$prefix/lib" -name "liburlencoding_dfe.so.$version")
config_version=$(find "$prefix" -name urlencoding_dfeConfigVersion.cmake)
expect "dfe-convert --version" "$("$prefix/bin/dfe-convert" --version)" "dfe-convert $version"
expect "the soname" "$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')" \
  "liburlencoding_dfe.so.${version%%.*}"
expect "pkg-config's version" "$(PKG_CONFIG_PATH=$pcdir pkg-config --modversion urlencoding_dfe)" \
  "$version"
expect "the CMake package's version" \
  "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$config_version")" "$version"
for package in "$packages"/*.deb; do
  expect "the version of $(basename "$package")" \
    "$(dpkg-deb -f "$package" Version | sed 's/-[^-]*$//')" "$version"
done
echo "one version, $version: ok"

# A library and its -dev package may be installed for several architectures
# side by side; the program for one.
while read -r name multi_arch; do
  expect "Multi-Arch of $name" "$(dpkg-deb -f "$packages/${name}_"*.deb Multi-Arch)" "$multi_arch"
done <<TABLE
liburlencoding-dfe${version%%.*} same
liburlencoding-dfe-dev same
dfe-convert foreign
TABLE
echo "Multi-Arch: ok"

# dfe-convert loads the plug-in with dlopen, which no dependency computed
# from its binary shows: its package must name the plug-in's, as the -dev
# package does, at the one version they were built with.
plugin_package="liburlencoding-dfe${version%%.*}"
for name in dfe-convert liburlencoding-dfe-dev; do
  depends=$(dpkg-deb -f "$packages/${name}_"*.deb Depends)
  revision=$(dpkg-deb -f "$packages/${name}_"*.deb Version)
  case ", $depends," in
    *", $plugin_package (= $revision),"*) ;;
    *) echo "$name does not depend on $plugin_package (= $revision): $depends"; exit 1 ;;
  esac
done
echo "the plug-in's package, at the same version, for dfe-convert and -dev: ok"

for binary in "$library" "$prefix/bin/dfe-convert"; do
  file -L "$binary" | grep -q ', stripped$' || { echo "$binary is not stripped"; exit 1; }
  ! readelf -S "$binary" | grep -q ' \.comment ' || { echo "$binary keeps .comment"; exit 1; }
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\)$/\1/p')
  symbols=$prefix/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
  # Flag C: the section is compressed, as dh_strip leaves it.
  readelf -S -W "$symbols" 2>/dev/null | grep -q '\.debug_info .* C ' ||
    { echo "no compressed debug symbols for $binary at $symbols"; exit 1; }
done
echo "stripped, compressed debug symbols by build ID: ok"
