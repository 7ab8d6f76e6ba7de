#!/bin/sh
# Usage: har_edit_table.sh DFE_CONVERT FIXTURES_DIR FRESH_DIR
# Runs har_edit_table.py once the editors it drives are there: jq, node and
# Python's json module.
set -eu
. "$(dirname "$0")/../support/need.sh"
need python3 python3
need jq jq
need node nodejs
exec python3 "$(dirname "$0")/har_edit_table.py" "$@"
