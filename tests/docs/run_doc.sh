#!/bin/sh
# Runs the transcripts of one Markdown document with cram: each command shown
# runs, in a scratch directory holding the source tree's examples/ and
# tests/fixtures/ and the build tree as build/, with the dfe-convert of this
# build first on PATH, and its output must be the one shown.
# Arguments: the document, the source tree, the build tree, the directory of
# dfe-convert, the built plug-in, a scratch directory (emptied first).
set -eu
doc=$1 source=$2 build=$(cd "$3" && pwd) tools=$(cd "$4" && pwd) plugin=$(realpath "$5") work=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/need.sh"
need cram3 python3-cram
rm -rf "$work"
mkdir -p "$work"
# cram writes a failed test's output beside the test as NAME.err: the copy
# keeps that in the build tree.
test=$work/$(basename "$doc" .md).t
awk -f "$here/transcripts.awk" "$doc" >"$test"
# The system's own programs only (python3, jq), as on a fresh Debian.
export PATH="$tools:/usr/sbin:/usr/bin:/sbin:/bin" DFE_DOC_SOURCE="$source" DFE_DOC_BUILD="$build" \
  DFE_DOC_PLUGIN="$plugin"
exec cram3 --indent=4 --shell="$here/doc_shell.sh" "$test"
