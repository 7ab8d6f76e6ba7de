# Sourced by the tests that make a chroot: MIRROR and RELEASE become the
# package mirror apt uses for this system's release and that release's code
# name; when the mirror does not answer, the test is skipped (exit 77) with a
# line saying why. WHAT names the test for that line. make_chroot DIR LOG
# bootstraps a minimal system of that release into DIR. fresh_chroot LINES
# empties the test's scratch directory $work, bootstraps $chroot
# ($work/chroot) there, and has a failing test show the last LINES lines of
# each of $work's logs. in_chroot runs a command in $chroot with a clean
# environment.
. "$(dirname "$0")/../support/need.sh"
# Without them the mirror would seem not to answer, and the test be skipped.
need curl curl
need debootstrap debootstrap
. /etc/os-release
RELEASE=$VERSION_CODENAME
MIRROR=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' |
  awk -v release="$RELEASE" '$2 == release {print $1; exit}')
[ -n "$MIRROR" ] || { echo "SKIP: apt names no mirror of $RELEASE: $WHAT not run"; exit 77; }
if ! curl -fsS --max-time 20 -o /dev/null "$MIRROR/dists/$RELEASE/InRelease" 2>/dev/null; then
  echo "SKIP: the package mirror $MIRROR does not answer: $WHAT not run"
  exit 77
fi

make_chroot() {
  debootstrap --variant=minbase "$RELEASE" "$1" "$MIRROR" >"$2" 2>&1
}

fresh_chroot() {
  rm -rf "$work"
  mkdir -p "$work"
  trap "status=\$?; [ \$status -eq 0 ] || tail -n $1 \"\$work\"/*.log 2>/dev/null" EXIT
  chroot=$work/chroot
  make_chroot "$chroot" "$work/debootstrap.log"
}

in_chroot() {
  chroot "$chroot" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"
}
