# Sourced: installs the build tree $1 with cmake $2 into $prefix, a prefix
# in the scratch directory $work, which goes on exit; on failure the logs
# of the quiet steps there are shown first. Sets PKG_CONFIG_PATH to the
# pkg-config directory it installed.
install_into_temp_prefix() {
  work=$(mktemp -d)
  trap 'status=$?; [ $status -eq 0 ] || cat "$work"/*.log 2>/dev/null; rm -rf "$work"' EXIT
  prefix=$work/prefix
  "$2" --install "$1" --prefix "$prefix" >"$work/install.log"
  PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name urlencoding_dfe.pc)")
  export PKG_CONFIG_PATH
}
