# Sourced by the package tests: a directory that dpkg installs into as into a
# system of its own (dpkg --root), with an empty package database. Only our
# packages go in; what they depend on is this machine's, hence
# --force-depends. The compiled packages have no maintainer scripts to run;
# the Python module's (an "all" package) compile it with an interpreter the
# root lacks, so root_packages DIR lists the others, and piuparts and
# autopkgtest install that one on a whole system.
# dpkg_root_init ROOT; dpkg_root ROOT DPKG-ARGS...; root_packages DIR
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
root_packages() {
  ls "$1"/*.deb | grep -v '_all\.deb$'
}
