#!/bin/sh
# Usage: har_validator.sh DFE_CONVERT VALIDATOR_JS HAR [decoded]
# Decodes HAR to --format har, encodes that back, and validates both
# documents with the HAR 1.2 schema; with "decoded", only the decoded one
# (the recording itself is not valid HAR, and encoding gives it back).
set -eu
program=$1 validator=$2 har=$3
. "$(dirname "$0")/../support/need.sh"
need node nodejs
[ -d /usr/share/nodejs/har-validator ] ||
  { echo "the HAR schema is not installed (Debian package node-har-validator)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --format har har "$har" > "$work/decoded.har"
"$program" --encode --format har har "$work/decoded.har" > "$work/encoded.har"
if [ "${4:-}" = decoded ]; then
  node "$validator" "$work/decoded.har"
  cmp -s "$work/encoded.har" "$har" || { echo "encoding did not give $(basename "$har") back"; exit 1; }
else
  node "$validator" "$work/decoded.har" "$work/encoded.har"
fi
echo "valid: $(basename "$har") decoded and encoded back"
