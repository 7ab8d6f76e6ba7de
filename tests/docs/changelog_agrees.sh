#!/bin/sh
# CHANGELOG.md tells the releases debian/changelog does: the same versions
# (the upstream part of the Debian one) in the same order, each on the date
# of its Debian entry, with the same items word for word.
# Arguments: CHANGELOG.md, debian/changelog.
set -eu
markdown=$1 debian=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One "VERSION DATE" line per release, then its items, one a line, each
# reflowed to single blanks.
sed -n 's/^[^ ].* (\([^)-]*\)-[^)]*).*/\1/p' "$debian" >"$work/versions"
sed -n 's/^ -- .*>  //p' "$debian" | while read -r stamp; do
  date -u -d "$stamp" +%Y-%m-%d
done >"$work/dates"
paste -d' ' "$work/versions" "$work/dates" >"$work/debian-releases"
awk '/^[^ ]/ { if (item) print item; item = ""; print "release"; next }
     /^  \* / { if (item) print item; item = substr($0, 5); next }
     /^    [^ ]/ { sub(/^ +/, ""); item = item " " $0; next }
     /^ -- / { if (item) print item; item = "" }' "$debian" >"$work/debian-items"

sed -n 's/^## \([^ ]*\) - \([0-9-]*\)$/\1 \2/p' "$markdown" >"$work/markdown-releases"
awk '/^## / { if (item) print item; item = ""; print "release"; next }
     /^- / { if (item) print item; item = substr($0, 3); next }
     /^  [^ ]/ { sub(/^ +/, ""); item = item " " $0; next }
     /^$/ { if (item) print item; item = "" }
     END { if (item) print item }' "$markdown" >"$work/markdown-items"

status=0
diff -u "$work/debian-releases" "$work/markdown-releases" >"$work/diff" ||
  { echo "releases of debian/changelog (-) and of CHANGELOG.md (+):"; cat "$work/diff"; status=1; }
diff -u "$work/debian-items" "$work/markdown-items" >"$work/diff" ||
  { echo "items of debian/changelog (-) and of CHANGELOG.md (+):"; cat "$work/diff"; status=1; }
[ -s "$work/debian-releases" ] || { echo "no release found in $debian"; status=1; }
[ "$status" -eq 0 ] && echo "$(wc -l <"$work/debian-releases") releases alike"
exit "$status"
