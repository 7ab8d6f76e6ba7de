#!/bin/sh
# Usage: har_as_recorded.sh DFE_CONVERT RESTORE_JQ HAR
# `jq .` of HAR and of its --format har output differ only in the values
# the output lists as converted (and a converted body's "encoding") and in
# "_urlencoding": with those put back, the two are the same text.
set -eu
program=$1 restore=$2 har=$3
. "$(dirname "$0")/../support/need.sh"
need jq jq
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --format har har "$har" > "$work/decoded.har" 2> "$work/stderr"
jq . "$har" > "$work/recorded.json"
jq --slurpfile recorded "$har" -f "$restore" "$work/decoded.har" > "$work/restored.json"
if ! diff "$work/recorded.json" "$work/restored.json"; then
  echo "$(basename "$har"): --format har changed more than the converted values" >&2
  exit 1
fi
# And something did convert: the check is not empty.
jq -e '[.log.entries[]._urlencoding.converted[]] | length > 0' "$work/decoded.har" > /dev/null
echo "as recorded: $(basename "$har")"
