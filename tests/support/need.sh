# Sourced by the test scripts. need PROGRAM PACKAGE: when PROGRAM is not on
# PATH, the test fails with a line naming the Debian package that brings it,
# rather than with the shell's "not found" or, worse, a misleading reason.
need() {
  command -v "$1" >/dev/null 2>&1 ||
    { echo "$1 is not installed (Debian package $2; sh tools/deps.sh test installs it)"; exit 1; }
}
