#!/bin/sh
# The options --help lists are those docs/command-line.md's table gives and,
# when the build made it, those of the man page help2man made of --help.
# Arguments: dfe-convert, docs/command-line.md, [the man page].
set -eu
program=$1 document=$2 page=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --help: its option lines, the only ones that start with a dash after two
# blanks ("  -o, --output FILE    write ...").
"$program" --help | grep -E '^  -' | sed 's/   .*//' |
  grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/help"
# The document: the first cell of each row of its options table.
sed -n '/^## Options/,/^## /p' "$document" | grep -E '^\| `-' | cut -d'|' -f2 |
  grep -oE -- '`--?[a-z][a-z-]*' | tr -d '`' | sort -u >"$work/document"

status=0
compare() {
  if ! diff -u "$work/help" "$work/$1" >"$work/diff"; then
    echo "the options of --help (-) and of $2 (+) differ:"
    cat "$work/diff"
    status=1
  fi
}
[ -s "$work/help" ] || { echo "no options found in --help"; exit 1; }
compare document "$document"
if [ -n "$page" ]; then
  # help2man makes each option line a tag: the line after .TP starts with it.
  sed -n '/^\.TP/{n;p;}' "$page" |
    sed 's/\\-/-/g; s/\\f[BRI]//g; s/\\[,\/]//g' | grep -oE '^(--?[a-z][a-z-]*(, )?)+' |
    grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/page"
  compare page "$page"
fi
[ "$status" -eq 0 ] && echo "$(wc -l <"$work/help") options, the same in --help, $document${page:+ and $page}"
exit "$status"
