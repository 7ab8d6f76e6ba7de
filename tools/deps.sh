#!/bin/sh
# Installs the Debian packages one step needs, only those not yet there. Run
# as root (or with sudo) on Debian 12.
#
#   tools/deps.sh GROUP...      test when none is named
#
#   demo      build the plug-in and dfe-convert (tools/demo.sh)
#   package   make the Debian source and binary packages (tools/package.sh)
#   bench     build and run the benchmarks (tools/bench.sh, bench/har/run.sh)
#   test      everything the test suite builds and runs (tools/test.sh)
#   fuzz      the clang toolchain of the fuzz targets
#   coverage  the test suite's, and gcovr (tools/coverage.sh)
# DFE_EXTRA_PACKAGES adds packages of the caller's to any of them.
set -eu
# All this prints is for the person at the terminal: the scripts that call it
# keep stdout for their own output (tools/demo.sh writes a JSON document).
exec >&2

demo="cmake g++ make pkg-config libcurl4-openssl-dev libhttp-parser-dev libinih-dev
nlohmann-json3-dev libsimdjson-dev zlib1g-dev"
# debian/control's Build-Depends (the man page among them), and the tools
# dpkg-buildpackage runs.
package="$demo build-essential dpkg-dev debhelper help2man dh-python pybuild-plugin-pyproject python3-all
python3-cffi python3-setuptools"
bench="$demo libbenchmark-dev libboost-url1.81-dev python3-matplotlib jq hyperfine time"
# The default preset builds the benchmarks too; the packaging tests make and
# check packages, in chroots of their own.
test="$package libgtest-dev libgmock-dev libbenchmark-dev valgrind clang-14
node-har-validator nodejs jq python3 man-db groff-base mandoc file
lintian piuparts autopkgtest debootstrap curl chromium mitmproxy
python3-cffi python3-pytest python3-hypothesis python3-mypy python3-dask python3-distributed
python3-cram"
# npm comes with some builds of nodejs, and as a package of its own with Debian's.
command -v npm >/dev/null 2>&1 || test="$test npm"
fuzz="clang-14 libclang-rt-14-dev llvm-14"
coverage="$test gcovr"

[ $# -gt 0 ] || set -- test
packages=""
for group; do
  case $group in
    demo) packages="$packages $demo" ;;
    package) packages="$packages $package" ;;
    bench) packages="$packages $bench" ;;
    test) packages="$packages $test" ;;
    fuzz) packages="$packages $fuzz" ;;
    coverage) packages="$packages $coverage" ;;
    *) echo "deps.sh: no group '$group' (demo, package, bench, test, fuzz, coverage)"; exit 2 ;;
  esac
done
if [ "${DFE_EXTRA_PACKAGES:-}" ]; then packages="$packages $DFE_EXTRA_PACKAGES"; fi

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing:$missing"
# sudo drops the caller's environment: env hands the front end through it.
# Another apt run may hold the lock for a while; wait for it.
$SUDO apt-get -o DPkg::Lock::Timeout=120 update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive \
  apt-get -o DPkg::Lock::Timeout=120 install -y -qq --no-install-recommends $missing
