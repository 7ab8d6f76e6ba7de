#!/bin/sh
# Installs the Debian packages the build and the tests need, only those not
# yet there. Run as root (or with sudo) on Debian 12.
set -eu
# All this prints is for the person at the terminal: the scripts that call it
# keep stdout for their own output (tools/demo.sh writes a JSON document).
exec >&2

packages="cmake g++ make pkg-config libcurl4-openssl-dev libinih-dev
nlohmann-json3-dev libsimdjson-dev libgtest-dev libgmock-dev libbenchmark-dev
node-har-validator nodejs help2man man-db groff-base mandoc file dpkg-dev lintian"
if [ "${DFE_EXTRA_PACKAGES:-}" ]; then packages="$packages $DFE_EXTRA_PACKAGES"; fi

missing=""
for p in $packages; do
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
