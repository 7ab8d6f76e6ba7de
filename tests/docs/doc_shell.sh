#!/bin/sh
# The shell of a document's transcripts: its directory, empty, gains what a
# reader at the top of the source tree has at hand.
set -e
ln -s "$DFE_DOC_SOURCE/examples" examples
mkdir tests
ln -s "$DFE_DOC_SOURCE/tests/fixtures" tests/fixtures
ln -s "$DFE_DOC_BUILD" build
ln -s "$DFE_DOC_SOURCE/python" python
ln -s "$DFE_DOC_PLUGIN" liburlencoding_dfe.so.1
exec /bin/sh "$@"
