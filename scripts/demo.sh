#!/usr/bin/env bash
# The main job on the bundled sample: list it. Runs in a scratch directory,
# so the sample itself is never changed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${QWEL_BIN:-$here/build/release}
work=$(mktemp -d /tmp/qwel-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$here/samples/sample.tlk" "$work/"
cd "$work"

echo "== qwelroll sample.tlk: list the entries"
"$bin/qwelroll" sample.tlk </dev/null
echo "-- sample.tab:"
cat sample.tab
