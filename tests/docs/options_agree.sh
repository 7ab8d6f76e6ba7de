#!/bin/sh
# The options --help lists are those docs/command-line.md's table gives and,
# when the build made it, those of the man page help2man made of --help.
# Arguments: dfe-convert, docs/command-line.md, [the man page].
set -eu
program=$1 document=$2 page=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --help: the option lines of its "Options:" part ("  -o, --output FILE").
"$program" --help |
  sed -n '/^Options:/,/^$/p' | grep -E '^  -' | sed 's/   .*//' |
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
  # The page's OPTIONS section: each tag line after .TP starts with the option.
  sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$page" | sed -n '/^\.TP/{n;p;}' |
    sed 's/\\-/-/g; s/\\f[BRI]//g; s/\\[,\/]//g' | grep -oE '^(--?[a-z][a-z-]*(, )?)+' |
    grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/page"
  compare page "$page"
fi
[ "$status" -eq 0 ] && echo "$(wc -l <"$work/help") options, the same in --help, $document${page:+ and $page}"
exit "$status"
