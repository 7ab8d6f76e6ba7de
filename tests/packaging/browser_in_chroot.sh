#!/bin/sh
# The browser tests on a fresh system with the release's own Node.js, npm and
# chromium, which a newer Node.js here would hide: in a minimal chroot of this
# system's release (from the package mirror apt uses), apt-get installs those
# and the packages of the libraries the built programs load, setup.sh runs
# npm ci of the lock file, and every test program of tests/browser runs on
# this build's dfe-convert and plug-in. Skipped (exit 77) when the mirror or
# the npm registry does not answer.
# Arguments: the source tree, dfe-convert, the HAR generator, the plug-in, a
# scratch directory (removed first).
set -eu
source=$1 convert=$2 generator=$3 plugin=$4 work=$5
. "$(dirname "$0")/../support/need.sh"
need unshare util-linux
need dpkg dpkg
# The browser needs /proc and /dev/shm in the chroot: mounted in a mount
# namespace of this test's own, they go when it ends, however it ends, and
# never reach the rm -rf of the next run.
[ -n "${DFE_OWN_MOUNTS:-}" ] ||
  DFE_OWN_MOUNTS=1 exec unshare --mount --propagation private sh "$0" "$@"
WHAT="the browser tests in a chroot" . "$(dirname "$0")/chroot.sh"
# npm's default registry: the lock file names no other.
registry=https://registry.npmjs.org
if ! curl -fsS --max-time 20 -o /dev/null "$registry/playwright-core" 2>/dev/null; then
  echo "SKIP: the npm registry $registry does not answer: $WHAT not run"
  exit 77
fi

# The packages of the libraries the programs load, as this system's dpkg
# names them (ldd may name a path under /lib that dpkg knows by its target).
packages=
for lib in $(ldd "$convert" "$generator" "$plugin" | sed -n 's|.* => \(/[^ ]*\) .*|\1|p' | sort -u); do
  owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(realpath "$lib")" 2>/dev/null) ||
    { echo "$lib, which the built programs load, comes from no Debian package"; exit 1; }
  packages="$packages ${owner%%:*}"
done
packages=$(echo $packages | tr ' ' '\n' | sort -u | tr '\n' ' ')

fresh_chroot 60
cp /etc/resolv.conf "$chroot/etc/resolv.conf"
in_chroot DEBIAN_FRONTEND=noninteractive apt-get update >"$work/apt.log" 2>&1
in_chroot DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  nodejs npm chromium $packages >>"$work/apt.log" 2>&1
echo "installed from $MIRROR: nodejs npm chromium $packages"
# The certificate authorities this system adds to Debian's: a network that
# sees TLS through a proxy of its own needs them to reach the npm registry.
if [ -d /usr/local/share/ca-certificates ]; then
  cp -R /usr/local/share/ca-certificates/. "$chroot/usr/local/share/ca-certificates/"
  in_chroot update-ca-certificates >>"$work/apt.log" 2>&1
fi

# The programs at the paths they were built at, as dfe-convert falls back to
# the plug-in of its build tree; the tests and what they read at the source
# tree's.
for file in "$convert" "$generator" "$plugin"; do
  mkdir -p "$chroot$(dirname "$file")"
  cp "$file" "$chroot$file"
done
mkdir -p "$chroot$source"
tar -C "$source" --exclude=node_modules -cf - tests/browser tests/support/need.sh tests/fixtures/har examples |
  tar -C "$chroot$source" -xf -
mount -t proc proc "$chroot/proc"
mount -t tmpfs -o mode=1777 shm "$chroot/dev/shm"

node=$(in_chroot node --version)
echo "node --version: $node"
in_chroot sh "$source/tests/browser/setup.sh" "$source/tests/browser" /npm >"$work/npm.log" 2>&1
tail -1 "$work/npm.log"

# As tests/browser/CMakeLists.txt runs them, with the environment it sets.
for test in "$chroot$source"/tests/browser/*_test.mjs; do
  name=$(basename "$test" .mjs)
  status=0
  in_chroot DFE_CONVERT="$convert" DFE_HAR_GENERATOR="$generator" \
    DFE_FIXTURES="$source/tests/fixtures/har" DFE_EXAMPLES="$source/examples" \
    DFE_NODE_MODULES=/npm DFE_SCREENSHOTS=/screenshots \
    node --test --test-reporter=tap "${test#"$chroot"}" >"$work/$name.log" 2>&1 || status=$?
  grep -E '^(not )?ok |^# (tests|pass|fail) ' "$work/$name.log" | sed "s|^|$name: |"
  [ $status -eq 0 ] || { tail -n 60 "$work/$name.log"; echo "$name fails with node $node"; exit 1; }
done

umount "$chroot/dev/shm" "$chroot/proc"
echo "the browser tests pass with the release's node $node and chromium: ok"
rm -rf "$work"
