#!/bin/sh
# Usage: har_replay.sh DFE_CONVERT REPLAY_PY FIXTURES_DIR
# Decode to HAR, edit parameters with jq as the README shows, encode back,
# replay the requests against a loopback server: the server parses the
# edited values, and every parameter not edited as it was sent.
set -eu
program=$1 replay=$2 fixtures=$3
. "$(dirname "$0")/../support/need.sh"
need jq jq
need python3 python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "replay: $*" >&2; exit 1; }
# edit_and_replay RECORDING SUFFIX JQ_EDIT: the recording decoded to
# decodedSUFFIX.har, edited with the jq filter to editedSUFFIX.har, encoded
# to encodedSUFFIX.har, and replayed; what the server received goes to
# receivedSUFFIX.json.
edit_and_replay() {
  "$program" --format har -o "$work/decoded$2.har" har "$1"
  jq "$3" "$work/decoded$2.har" > "$work/edited$2.har"
  "$program" --encode --format har -o "$work/encoded$2.har" har "$work/edited$2.har"
  python3 "$replay" "$work/encoded$2.har" > "$work/received$2.json"
}

# A recorder that stores values decoded (a browser), a form and a query.
edit_and_replay "$fixtures/chromium-visit.har" "" \
  '.log.entries[2].request.queryString[0].value = "thé & co"
   | .log.entries[2].request.queryString[2].value = "£ sign"
   | .log.entries[2].request.queryString[5].name = "per cent"
   | .log.entries[8].request.postData.params[1].value = "x=y&z"'
jq -e '.[2].query == [["q", "thé & co"], ["tag", "a+b"], ["tag", "£ sign"], ["flag", ""], ["empty", ""],
                      ["per cent", "100%"], ["nul", "ab\u0000cd"]]' "$work/received.json" > /dev/null ||
  fail "the edited query did not reach the server: $(jq -c '.[2]' "$work/received.json")"
jq -e '.[8].form == [["name", "Jürgen Müller"], ["comment", "x=y&z"]]' "$work/received.json" > /dev/null ||
  fail "the edited form did not reach the server: $(jq -c '.[8]' "$work/received.json")"

# A recorder that stores the query as sent, sorted: the same.
edit_and_replay "$fixtures/crafted-as-recorded.har" 2 '.log.entries[0].request.queryString[1].value = "thé"'
jq -e '.[0].query == [["q", "thé"], ["tag", "a+b"], ["tag", "€"], ["flag", ""]]' "$work/received2.json" > /dev/null ||
  fail "the edited sorted query did not reach the server: $(jq -c '.[0]' "$work/received2.json")"

# Without an edit, what is replayed is what was recorded.
"$program" --encode --format har -o "$work/unedited.har" har "$work/decoded.har"
[ "$(jq -c '[.log.entries[].request | [.url, .postData.text]]' "$work/unedited.har")" = \
  "$(jq -c '[.log.entries[].request | [.url, .postData.text]]' "$fixtures/chromium-visit.har")" ] ||
  fail "an unedited file does not replay as recorded"
echo "replayed: the edits reached the server"
