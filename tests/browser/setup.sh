#!/bin/sh
# Usage: setup.sh SOURCE_DIR WORK_DIR
# Installs the locked playwright-core into WORK_DIR with `npm ci`, unless the
# locked version is there already. The browser is Debian's chromium
# (tools/deps.sh installs it): playwright-core downloads none.
set -eu
source=$1 work=$2
. "$(dirname "$0")/../support/need.sh"
need node nodejs
need npm npm
need chromium chromium
mkdir -p "$work"
cp "$source/package.json" "$source/package-lock.json" "$work/"
locked=$(node -p "require('$work/package-lock.json').packages['node_modules/playwright-core'].version")
installed=$(node -p "try { require('$work/node_modules/playwright-core/package.json').version } catch { '' }")
if [ "$installed" != "$locked" ]; then
  cd "$work"
  npm ci --no-audit --no-fund --loglevel=error
fi
echo "playwright-core $locked in $work; $(chromium --version)"
