#!/usr/bin/env bash
# Runs each program under valgrind's thread checker on a generated table
# large enough for several background reads and writes; any report fails.
#   bash scripts/race_check.sh [build dir, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$OLDPWD/bench/gen_table.py" --entries 30000 --seed 1 low.tlk
python3 "$OLDPWD/bench/gen_table.py" --entries 40000 --seed 2 up.tlk
check() {
  valgrind --tool=helgrind --error-exitcode=99 -q "$@" </dev/null >/dev/null
  echo "race_check: $(basename "$1") clean"
}
# The same where the program may refuse its input (exit code 1), but must not race.
check_refusing() {
  local code=0
  valgrind --tool=helgrind --error-exitcode=99 -q "$@" </dev/null >/dev/null || code=$?
  [ "$code" -le 1 ] || { echo "race_check: $(basename "$1") $*: exit code $code" >&2; exit 1; }
  echo "race_check: $(basename "$1") clean"
}
check "$build/qwelroll" low.tlk low.tab
# Large enough for the listing's jobs.
python3 "$OLDPWD/bench/gen_table.py" --entries 140000 --seed 3 big.tlk
check "$build/qwelroll" big.tlk big.tab
check "$build/qwelspill" low.tlk low.txt
check "$build/qwelbind" low.txt back.tlk
cmp low.tlk back.tlk
check "$build/qwelspill" --exact low.tlk exact.txt
check "$build/qwelbind" exact.txt exact.tlk
cmp low.tlk exact.tlk
# The code pages' jobs: ranges of entries gathered and decoded beside the
# walk, the exact form's batches, the plain form's check, the source
# encoded in pieces.
check "$build/qwelspill" --encoding=1252 low.tlk enc.txt
check "$build/qwelbind" enc.txt enc.tlk
cmp low.tlk enc.tlk
check "$build/qwelspill" --exact --encoding=932 low.tlk encx.txt
check "$build/qwelbind" encx.txt encx.tlk
cmp low.tlk encx.tlk
check_refusing "$build/qwelspill" --encoding=1253 low.tlk check.txt
check "$build/qwelfuse" low.tlk up.tlk updated.tlk
check "$build/qwelfuse" -R10000:20000 low.tlk up.tlk replaced.tlk
