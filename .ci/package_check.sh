#!/usr/bin/env bash
# CI: lint the manual pages, build the Debian package in build/package,
# install it, run each installed program once, and remove it again.
# Runs as root on a fresh Debian machine without standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/package

fail() {
  echo "package_check: $*" >&2
  exit 1
}

need=()
for pkg in mandoc groff-base dpkg-dev file cmake ninja-build g++; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
fi

# The programs that are part of the tree, each with its folder.
programs=()
for pair in lister:qwelroll converter:qwelspill compiler:qwelbind mixer:qwelfuse; do
  [ -f "$root/${pair%%:*}/main.cpp" ] && programs+=("${pair#*:}")
done
[ ${#programs[@]} -gt 0 ] || fail "no program in the tree"

echo "== lint the manual pages"
for prog in "${programs[@]}"; do
  page=man/$prog.1
  [ -f "$page" ] || fail "$page is missing"
  out=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc: $page: $out"
  [ -z "$out" ] || fail "mandoc: $page: $out"
  for dev in "" -Tascii -Tutf8; do
    out=$(groff -ww -man -z $dev "$page" 2>&1) || fail "groff $dev: $page: $out"
    [ -z "$out" ] || fail "groff $dev: $page: $out"
  done
  echo "$page: clean"
done

echo "== build the package in $build"
extra=()
# Until CMakeLists.txt includes the install rules itself, bring them in here.
grep -q 'cmake/install.cmake' CMakeLists.txt || extra+=("-DCMAKE_PROJECT_INCLUDE=$root/cmake/install.cmake")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQWEL_SKIP= "${extra[@]}"
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/qwel_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "cpack made no single qwel_*.deb"; fi
deb=${debs[0]}
file "$deb" | grep -q 'Debian binary package' || fail "$deb is not a Debian package"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
for prog in "${programs[@]}"; do
  grep -q " \./usr/bin/$prog\$" <<<"$contents" || fail "$deb lacks /usr/bin/$prog"
  grep -q " \./usr/share/man/man1/$prog\.1\.gz\$" <<<"$contents" || fail "$deb lacks the manual page of $prog"
done

installed=0
# A failure on the way leaves no package behind on a machine that is kept.
cleanup() {
  if [ "$installed" = 1 ]; then dpkg -r qwel >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

echo "== install $deb"
# Some images keep manual pages out of every package; these must go in.
dpkg --path-include='/usr/share/man/man1/qwel*' -i "$deb"
installed=1
hash -r

declare -A usage=(
  [qwelroll]='Print: QWELROLL dialog.tlk [output.tab]'
  [qwelspill]='Usage: QWELSPILL dialog.tlk [outfile]'
  [qwelbind]='Usage: QWELBIND source.txt [result.tlk]'
  [qwelfuse]='Usage:  QWELFUSE [-U|-R<from>:<count>] lowfile upfile [output]'
)
declare -A status=([qwelroll]=0 [qwelspill]=0 [qwelbind]=0 [qwelfuse]=1)

echo "== run the installed programs"
work=$(mktemp -d)
for prog in "${programs[@]}"; do
  path=$(command -v "$prog") || fail "$prog is not on the PATH after the install"
  [ "$path" = "/usr/bin/$prog" ] || fail "$prog runs from $path, not /usr/bin"
  file "$path" | grep -q 'ELF' || fail "$path is not an executable"
  rc=0
  out=$(cd "$work" && "$prog" </dev/null 2>&1) || rc=$?
  printf '%s\n' "$out" | tr -d '\r'
  [ "$rc" = "${status[$prog]}" ] || fail "$prog without arguments: exit status $rc, expected ${status[$prog]}"
  grep -qF "${usage[$prog]}" <<<"$out" || fail "$prog without arguments: no usage line"
  page=/usr/share/man/man1/$prog.1.gz
  [ -f "$page" ] || fail "$page is missing"
  zcat "$page" | cmp -s - "man/$prog.1" || fail "$page differs from man/$prog.1"
  if command -v man >/dev/null 2>&1; then
    found=$(man -w "$prog") || fail "man -w $prog finds no page"
    [ "$found" = "$page" ] || fail "man -w $prog gives $found, not $page"
  fi
  echo "$prog: exit status $rc, manual page $page"
done
rm -rf "$work"

echo "== remove the package"
dpkg -r qwel
installed=0
hash -r
for prog in "${programs[@]}"; do
  [ ! -e "/usr/bin/$prog" ] || fail "/usr/bin/$prog is still there after dpkg -r"
  [ ! -e "/usr/share/man/man1/$prog.1.gz" ] || fail "the manual page of $prog is still there after dpkg -r"
  if command -v "$prog" >/dev/null 2>&1; then fail "$prog is still on the PATH after dpkg -r"; fi
done
if dpkg -s qwel >/dev/null 2>&1 && dpkg -s qwel | grep -q '^Status: install'; then
  fail "dpkg still lists qwel as installed"
fi
echo "package_check: the package builds, installs, runs and removes cleanly"
