#!/usr/bin/env bash
# Runs a Windows program under Wine: wine_run.sh program.exe [arguments...]
# The prefix (QWEL_WINEPREFIX, by default one per user under /tmp) is made on
# the first use, and a persistent wineserver is kept running for it, so that
# each later run starts in about 0.05 s instead of a second. LANG=C.UTF-8, or
# Wine hands names outside ASCII to the program broken. --stop ends that
# wineserver again.
set -euo pipefail

wine=${QWEL_WINE:-/usr/lib/wine/wine64}
wineserver=${QWEL_WINESERVER:-/usr/lib/wine/wineserver}
export WINEPREFIX=${QWEL_WINEPREFIX:-${TMPDIR:-/tmp}/qwel-wine-$(id -u)}
export WINEDEBUG=-all
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No desktop: Wine's own dialogs (a crash box) would wait for a click.
unset DISPLAY WAYLAND_DISPLAY

if [ "${1-}" = --stop ]; then
  [ -d "$WINEPREFIX" ] && "$wineserver" -k 2>/dev/null || true
  exit 0
fi

# One caller at a time makes the prefix and starts the server; the others
# wait here, so that none runs its program on a server still starting.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 </dev/null || true
  "$wineserver" -w
fi
# Whether this prefix's server runs: a wineserver of this user started for
# this prefix. Looked up, not asked: asking connects to the server.
server_runs() {
  local pid
  for pid in $(pgrep -u "$(id -u)" -x 'wineserver(64)?' 2>/dev/null); do
    # A server on its way out may be gone by the time it is read.
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
if ! server_runs; then
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  # The first program on a fresh server makes Wine start its services, which
  # keep that program's standard descriptors open after it has ended: a
  # caller that reads its output to the end (ctest listing the tests) would
  # wait for them. A program with none of the caller's descriptors starts
  # them first.
  "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec "$wine" "$@"
