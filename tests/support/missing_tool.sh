#!/bin/sh
# Usage: missing_tool.sh PROGRAM PACKAGE [ARGS...]
# Stands in for a program the build did not find: every test that would run
# it fails, saying which Debian package to install, instead of not existing.
. "$(dirname "$0")/need.sh"
need "$1" "$2"
echo "$1 was installed after this build was configured: configure it again"
exit 1
