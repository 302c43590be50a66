#!/usr/bin/env bash
# CI: make the Windows ZIP from the windows build (build/windows), check what
# it holds (four static .exe programs without a DLL of the toolchain, a
# README.txt for Windows users, the manual pages as text in cmd.exe's form), unpack it with cmake and run each
# program once under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/windows

fail() {
  echo "windows_package_check: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(qwel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
zip=$build/qwel-$version-win64.zip
rm -f "$zip"
(cd "$build" && cpack -G ZIP >/dev/null)
[ -f "$zip" ] || fail "cpack made no $(basename "$zip")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
top=$work/qwel-$version-win64
[ -d "$top" ] || fail "the ZIP holds no folder qwel-$version-win64"
[ -f "$top/README.txt" ] || fail "the ZIP lacks its README.txt"
grep -q "qwelspill --exact dialog.tlk dialog.txt" "$top/README.txt" || fail "README.txt lacks the workflow"
! grep -qi "apt-get\|debian" "$top/README.txt" || fail "README.txt speaks of Debian"
[ "$(head -c 200 "$top/README.txt" | tr -cd '\r' | wc -c)" -gt 0 ] || fail "README.txt lacks CR LF line ends"
! grep -q "/dev/null" "$top"/man/*.txt || fail "a manual page in the ZIP shows /dev/null"

declare -A usage=(
  [qwelroll]='Print: QWELROLL dialog.tlk [output.tab]'
  [qwelspill]='Usage: QWELSPILL dialog.tlk [outfile]'
  [qwelbind]='Usage: QWELBIND source.txt [result.tlk]'
  [qwelfuse]='Usage:  QWELFUSE [-U|-R<from>:<count>] lowfile upfile [output]'
)
declare -A status=([qwelroll]=0 [qwelspill]=0 [qwelbind]=0 [qwelfuse]=1)
for pair in lister:qwelroll converter:qwelspill compiler:qwelbind mixer:qwelfuse; do
  [ -f "$root/${pair%%:*}/main.cpp" ] || continue
  prog=${pair#*:}
  exe=$top/$prog.exe
  [ -f "$exe" ] || fail "the ZIP lacks $prog.exe"
  file "$exe" | grep -q 'PE32+ executable (console) x86-64' || fail "$prog.exe is no 64-bit Windows console program"
  # Statically linked: only the system's own DLLs.
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) fail "$prog.exe needs $dll beside it" ;;
    esac
  done
  [ -s "$top/man/$prog.txt" ] || fail "the ZIP lacks the manual page of $prog as text"
  grep -q "^NAME" "$top/man/$prog.txt" || fail "man/$prog.txt is not a rendered manual page"
  rc=0
  out=$(cd "$work" && "$root/scripts/wine_run.sh" "$exe" </dev/null 2>&1) || rc=$?
  printf '%s\n' "$out" | tr -d '\r'
  [ "$rc" = "${status[$prog]}" ] || fail "$prog.exe without arguments: exit status $rc, expected ${status[$prog]}"
  grep -qF "${usage[$prog]}" <<<"$out" || fail "$prog.exe without arguments: no usage line"
  echo "$prog.exe: exit status $rc; imports $dlls"
done
echo "windows_package_check: $(basename "$zip") holds the programs, README.txt and the manual pages, and each program runs"
