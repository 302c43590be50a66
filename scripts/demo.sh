#!/usr/bin/env bash
# The translator's workflow on the bundled sample, end to end: list it,
# spill it to its exact source text in UTF-8 (its texts are Windows-1252),
# edit two texts, bind it into a table that differs from the original in
# those two texts only, fuse that into the original and list the result.
# Works in a scratch directory, so the sample itself is never changed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${QWEL_BIN:-$here/build/release}
work=$(mktemp -d /tmp/qwel-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$here/samples/sample.tlk" "$work/"
cd "$work"

step() { printf '\n=== %s\n' "$*"; }

step "qwelroll sample.tlk: list the entries"
"$bin/qwelroll" sample.tlk </dev/null
cat sample.tab

step "qwelspill --exact --encoding=1252 sample.tlk: the exact source text, in UTF-8"
"$bin/qwelspill" --exact --encoding=1252 sample.tlk </dev/null
head -n 12 sample.txt
step "unedited, it compiles to the very same table"
"$bin/qwelbind" sample.txt same.tlk </dev/null >/dev/null
cmp sample.tlk same.tlk && echo "same.tlk equals sample.tlk byte for byte"

step "edit two texts, in UTF-8 as any editor does"
sed -e 's/^Café du Port$/Café du Port – Hafenwirtschaft/' \
    -e 's/^Long Sword$/Épée longue/' sample.txt >edited.txt
diff sample.txt edited.txt || true

step "qwelbind edited.txt: compile the edited source (its code page is in its third line)"
"$bin/qwelbind" edited.txt </dev/null
echo "bytes that differ from the original: $(cmp -l sample.tlk edited.tlk 2>/dev/null | wc -l)" \
     "(the two texts, their sizes, the offsets behind them)"

step "qwelfuse edited.tlk sample.tlk merged.tlk: the edited texts over the original"
"$bin/qwelfuse" edited.tlk sample.tlk merged.tlk </dev/null

step "qwelroll merged.tlk: check the result"
"$bin/qwelroll" merged.tlk </dev/null
cat merged.tab
step "the edited texts, read back through qwelspill --encoding=1252"
"$bin/qwelspill" --encoding=1252 merged.tlk </dev/null >/dev/null
grep -E 'Café|Épée' merged.txt
