#!/bin/sh
# Unpacks every package made into a temporary root, as dpkg would lay them
# out, and uses them from there: the consumer project builds and runs
# against the root alone, the unpacked dfe-convert decodes the example as the
# demo does, every file names the project's version, and the binaries are
# stripped with their debug symbols in the -dbgsym packages.
# Arguments: the packages' directory, the consumer project's sources, the
# cmake program, the examples directory, the project version, a shared
# library that is not the plug-in.
set -eu
packages=$1 consumer=$2 cmake=$3 examples=$4 version=$5 not_a_plugin=$6

work=$(mktemp -d)
trap 'status=$?; [ $status -eq 0 ] || cat "$work"/*.log 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
for package in "$packages"/*.deb "$packages"/*.ddeb; do
  dpkg-deb -x "$package" "$root"
done
prefix=$root/usr
sh "$consumer/check_installed.sh" "$prefix" "$consumer" "$cmake" "$work" "$not_a_plugin"

"$prefix/bin/dfe-convert" --report none har "$examples/exchange.har" >"$work/exchange.json"
cmp "$work/exchange.json" "$examples/exchange.expected.json" ||
  { echo "the unpacked dfe-convert decoded the example otherwise"; exit 1; }
echo "unpacked dfe-convert on the example: ok"

expect() {
  [ "$2" = "$3" ] || { echo "$1 is '$2', not '$3'"; exit 1; }
}
library=$(find "$prefix/lib" -name "liburlencoding_dfe.so.$version")
pcdir=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
config_version=$(find "$prefix" -name urlencoding_dfeConfigVersion.cmake)
expect "dfe-convert --version" "$("$prefix/bin/dfe-convert" --version)" "dfe-convert $version"
expect "the soname" "$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')" \
  "liburlencoding_dfe.so.${version%%.*}"
expect "pkg-config's version" "$(PKG_CONFIG_PATH=$pcdir pkg-config --modversion urlencoding_dfe)" \
  "$version"
expect "the CMake package's version" \
  "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$config_version")" "$version"
for package in "$packages"/*.deb "$packages"/*.ddeb; do
  expect "the version of $(basename "$package")" \
    "$(dpkg-deb -f "$package" Version | sed 's/-[^-]*$//')" "$version"
done
echo "one version, $version: ok"

for binary in "$library" "$prefix/bin/dfe-convert"; do
  file -L "$binary" | grep -q ', stripped$' || { echo "$binary is not stripped"; exit 1; }
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\)$/\1/p')
  symbols=$prefix/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
  readelf -S "$symbols" 2>/dev/null | grep -q '\.debug_info' ||
    { echo "no debug symbols for $binary at $symbols"; exit 1; }
done
echo "stripped, debug symbols by build ID: ok"
