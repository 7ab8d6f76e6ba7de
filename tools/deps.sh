#!/bin/sh
# Installs the Debian packages the build and the tests need, only those not
# yet there. Run as root (or with sudo) on Debian 12.
set -eu

packages="cmake g++ make pkg-config libcurl4-openssl-dev libinih-dev
nlohmann-json3-dev libsimdjson-dev libgtest-dev libgmock-dev libbenchmark-dev
node-har-validator nodejs"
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
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
