#!/bin/sh
# tools/deps.sh on a machine that lacks every package, as root and through
# sudo: the installer's output must reach stderr only, so a script that calls
# it keeps stdout for its own document. apt-get, sudo, id and dpkg-query are
# stand-ins that record what they were asked.
# Then which packages each group asks for, and DFE_EXTRA_PACKAGES added.
# Argument: tools/deps.sh.
set -eu
deps=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
# Like the real one, sudo starts the command with a fresh environment.
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
echo sudo >>"$CALLS"
exec env -i PATH="$PATH" CALLS="$CALLS" "$@"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $* frontend=${DEBIAN_FRONTEND:-}" >>"$CALLS"
echo "Get:1 http://deb.debian.org/debian bookworm InRelease [151 kB]"
echo "W: an installer warning" >&2
STUB
chmod +x "$work/bin/"*

for uid in 0 1000; do
  : >"$work/calls"
  FAKE_UID=$uid CALLS=$work/calls PATH="$work/bin:$PATH" \
    sh "$deps" demo >"$work/out" 2>"$work/err"
  [ ! -s "$work/out" ] || { echo "uid $uid: deps.sh wrote to stdout:"; cat "$work/out"; exit 1; }
  grep -q '^installing: cmake g++' "$work/err" &&
    grep -q 'Get:1' "$work/err" && grep -q 'W: an installer warning' "$work/err" ||
    { echo "uid $uid: the installer's output is not on stderr:"; cat "$work/err"; exit 1; }
  grep -q '^apt-get .* install -y .*frontend=noninteractive$' "$work/calls" ||
    { echo "uid $uid: apt-get was not asked to install non-interactively:"; cat "$work/calls"; exit 1; }
  if [ "$uid" -eq 0 ]; then want=0; else want=2; fi
  [ "$(grep -c '^sudo$' "$work/calls")" -eq "$want" ] ||
    { echo "uid $uid: expected $want sudo calls:"; cat "$work/calls"; exit 1; }
  echo "uid $uid: ok"
done

# Each group asks for what its step needs and not for what it does not.
asked() {
  FAKE_UID=0 CALLS=/dev/null PATH="$work/bin:$PATH" sh "$deps" "$@" 2>&1 | sed -n 's/^installing://p'
}
while read -r group wanted unwanted; do
  list=" $(asked $group) "
  for p in $(echo "$wanted" | tr , ' '); do
    case $list in *" $p "*) ;; *) echo "group $group does not ask for $p:$list"; exit 1 ;; esac
  done
  for p in $(echo "$unwanted" | tr , ' '); do
    case $list in *" $p "*) echo "group $group asks for $p:$list"; exit 1 ;; esac
  done
  echo "group $group: ok"
done <<TABLE
demo cmake,g++,libcurl4-openssl-dev,libinih-dev,libsimdjson-dev,nlohmann-json3-dev,zlib1g-dev,libhttp-parser-dev libgtest-dev,help2man,valgrind,lintian,nodejs,chromium,debhelper
package cmake,libsimdjson-dev,help2man,debhelper,dpkg-dev libgtest-dev,valgrind,lintian,chromium
bench cmake,libbenchmark-dev,hyperfine,jq libgtest-dev,valgrind,lintian,chromium
test cmake,libgtest-dev,libbenchmark-dev,help2man,valgrind,jq,nodejs,chromium,lintian,piuparts,mandoc,man-db,mitmproxy,python3-cffi,python3-pytest,python3-hypothesis,python3-mypy,python3-dask,python3-distributed,python3-cram,clang-14 llvm-14,gcovr
fuzz clang-14,llvm-14 cmake,libgtest-dev
coverage libgtest-dev,valgrind,gcovr llvm-14
TABLE
[ "$(asked)" = "$(asked test)" ] || { echo "no group named is not the test group"; exit 1; }
case " $(DFE_EXTRA_PACKAGES="hyperfine time" asked demo) " in
  *" hyperfine time "*) echo "DFE_EXTRA_PACKAGES: ok" ;;
  *) echo "DFE_EXTRA_PACKAGES is not asked for"; exit 1 ;;
esac
status=0
FAKE_UID=0 CALLS=/dev/null PATH="$work/bin:$PATH" sh "$deps" nonsense 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "an unknown group gives exit $status, not 2"; exit 1; }
echo "an unknown group: exit 2"
