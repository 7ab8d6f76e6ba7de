#!/bin/sh
# Usage: run.sh PYTHON MODULE... -- ARGS...
# Runs `PYTHON ARGS` once each MODULE imports; a missing one fails with a
# line naming the Debian package that brings it.
set -eu
python=$1
shift
while [ "$1" != "--" ]; do
  module=$1
  shift
  case $module in
    cffi) package=python3-cffi ;;
    pytest) package=python3-pytest ;;
    hypothesis) package=python3-hypothesis ;;
    mypy) package=python3-mypy ;;
    dask) package=python3-dask ;;
    distributed) package=python3-distributed ;;
    mitmproxy) package=mitmproxy ;;
    *) package=python3-$module ;;
  esac
  "$python" -c "import $module" 2>/dev/null ||
    { echo "Python module $module is missing (Debian package $package; sh tools/deps.sh test installs it)"; exit 1; }
done
shift
exec "$python" "$@"
