# Sourced by the package tests: a directory that dpkg installs into as into a
# system of its own (dpkg --root), with an empty package database. Only our
# packages go in; what they depend on is this machine's, hence
# --force-depends. Our packages have no maintainer scripts to run.
# dpkg_root_init ROOT; dpkg_root ROOT DPKG-ARGS...
dpkg_root_init() {
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates"
  : >"$1/var/lib/dpkg/status"
  : >"$1/var/lib/dpkg/available"
}
dpkg_root() {
  dpkg_root_dir=$1
  shift
  dpkg --root="$dpkg_root_dir" --force-depends "$@"
}
