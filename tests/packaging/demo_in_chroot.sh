#!/bin/sh
# The README's first command on a fresh system: in a minimal chroot of this
# system's release (from the package mirror apt uses), tools/demo.sh as root
# installs the demo group alone, builds, and prints the decoded example and
# nothing else on stdout. Skipped (exit 77) when that mirror does not answer.
# Arguments: the source tree, a scratch directory (removed first).
set -eu
source=$1 work=$2
. "$(dirname "$0")/../support/need.sh"
need jq jq
WHAT="the demo in a chroot" . "$(dirname "$0")/chroot.sh"

fresh_chroot 40
cp /etc/resolv.conf "$chroot/etc/resolv.conf"
# The tree as it is, without its build trees: what a clone holds.
mkdir "$chroot/src"
tar -C "$source" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$chroot/src" -xf -
in_chroot apt-mark showmanual | sort >"$work/manual-before"
in_chroot dpkg-query -W -f='${Package}\n' | sort >"$work/before"
in_chroot sh -c "cd /src && DFE_JOBS=${DFE_JOBS:-2} sh tools/demo.sh" >"$work/stdout" 2>"$work/demo.log"

jq -e . "$work/stdout" >/dev/null || { echo "the demo's stdout is no JSON document"; exit 1; }
cmp "$work/stdout" "$source/examples/exchange.expected.json" ||
  { echo "the demo printed other than examples/exchange.expected.json"; exit 1; }
echo "the demo's stdout: the decoded example alone"

# The packages asked for are those of the installing line: the demo group.
asked=$(sed -n 's/^installing://p' "$work/demo.log" | tr ' ' '\n' | sed '/^$/d' | sort)
manual=$(in_chroot apt-mark showmanual | sort | comm -13 "$work/manual-before" -)
[ "$asked" = "$manual" ] || { echo "installed by hand: $manual; asked for: $asked"; exit 1; }
for p in help2man man-db libgtest-dev libbenchmark-dev valgrind lintian nodejs chromium; do
  ! in_chroot dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    { echo "the demo installed $p, which it does not need"; exit 1; }
done
added=$(in_chroot dpkg-query -W -f='${Package}\n' | sort | comm -13 "$work/before" - | wc -l)
echo "the demo installed $(echo "$asked" | wc -l) packages, $added with what they depend on: ok"
rm -rf "$work"
