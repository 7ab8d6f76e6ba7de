#!/bin/sh
# lintian --pedantic on the upload (the .changes: source and binary
# packages): no error and no warning but the one every first upload gets, and
# of the lesser tags only those known and accepted below. All it reports is
# printed for the log.
# Argument: the directory of the packages and their one .changes file.
set -eu
. "$(dirname "$0")/../support/need.sh"
need lintian lintian
changes=$(ls "$1"/*.changes)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# initial-upload-closes-no-bugs: a package new to Debian closes the bug that
#   asked for it; ours has none.
# debian-watch-file-is-missing, upstream-metadata-file-is-missing,
#   no-homepage-field: the project is its own upstream and has no public
#   release page, repository or homepage to name.
# very-long-line-length-in-source-file: fuzz seeds, data on one line.
accepted='initial-upload-closes-no-bugs debian-watch-file-is-missing
upstream-metadata-file-is-missing no-homepage-field very-long-line-length-in-source-file'

status=0
lintian --pedantic --display-info --display-experimental --fail-on error \
  "$changes" >"$log" 2>&1 || status=$?
# lintian's note that it runs as root is no finding.
grep -v '^running with root privileges' "$log" || true
[ "$status" -eq 0 ] || { echo "lintian reports errors (exit $status)"; exit 1; }
# A finding reads "X: PACKAGE[ TYPE]: TAG [DETAILS]".
unaccepted=$(sed -n 's/^[EWIPX]: [^:]*: \([^ ]*\).*/\1/p' "$log" | sort -u | while read -r tag; do
  case " $(echo $accepted) " in *" $tag "*) ;; *) echo "$tag" ;; esac
done)
[ -z "$unaccepted" ] || { echo "lintian tags not accepted: $unaccepted"; exit 1; }
echo "lintian: no error, no warning but initial-upload-closes-no-bugs, only accepted notes"
