#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer) and runs each one in turn.
#   scripts/fuzz.sh [seconds per target, default 15]
# Each target starts from its seeds in fuzz/seeds/<target>/ and a scratch
# corpus that grows from run to run; findings land beside that corpus.
# QWEL_FUZZ_BUILD (default build/fuzz) and QWEL_FUZZ_CORPUS (default
# ${TMPDIR:-/tmp}/qwel-fuzz-corpus) move the build and the scratch corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
build=${QWEL_FUZZ_BUILD:-build/fuzz}
corpus=${QWEL_FUZZ_CORPUS:-${TMPDIR:-/tmp}/qwel-fuzz-corpus}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQWEL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build"

failed=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  work="$corpus/$name"
  mkdir -p "$work/corpus" "$work/findings"
  # Small inputs keep every execution short: a table of 4 KiB already has
  # every region, and a count that the file cannot hold stops at once.
  # Sources must pass the 32 KiB window to make it slide.
  max_len=4096
  [ "$name" = fuzz_compiler ] && max_len=65536
  if "$exe" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/seeds/$name" >"$work/log" 2>&1; then
    echo "$name: $(grep -a -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log")"
  else
    echo "$name: FAILED; the input is in $work/findings/, the log in $work/log"
    tail -n 60 "$work/log"
    failed=1
  fi
done
exit $failed
