#!/usr/bin/env bash
# The translator's workflow on the bundled sample, end to end:
# list it, spill it to its exact source text, edit two texts in UTF-8 (iconv
# from and back to the table's code page, Windows-1252), bind it into a
# table that differs from the original in those two texts only, fuse that
# into the original and list the result. Works in a scratch directory, so
# the sample itself is never changed.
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

step "qwelspill --exact sample.tlk: the exact source text"
"$bin/qwelspill" --exact sample.tlk </dev/null
step "unedited, it compiles to the very same table"
"$bin/qwelbind" sample.txt same.tlk </dev/null >/dev/null
cmp sample.tlk same.tlk && echo "same.tlk equals sample.tlk byte for byte"
step "iconv to UTF-8 and edit two texts"
iconv -f WINDOWS-1252 -t UTF-8 sample.txt >sample.utf8.txt
sed -i -e 's/^Café du Port$/Café du Port – Hafenwirtschaft/' \
       -e 's/^Long Sword$/Épée longue/' sample.utf8.txt
iconv -f UTF-8 -t WINDOWS-1252//TRANSLIT sample.utf8.txt >edited.txt
diff sample.txt edited.txt || true

step "qwelbind edited.txt: compile the edited source"
"$bin/qwelbind" edited.txt </dev/null
step "the bytes that differ from the original: the two texts, their sizes, the offsets behind them"
cmp -l sample.tlk edited.tlk 2>/dev/null | wc -l || true

step "qwelfuse edited.tlk sample.tlk merged.tlk: the edited texts over the original"
"$bin/qwelfuse" edited.tlk sample.tlk merged.tlk </dev/null

step "qwelroll merged.tlk: check the result"
"$bin/qwelroll" merged.tlk </dev/null
cat merged.tab
step "the edited texts, read back through qwelspill and iconv"
"$bin/qwelspill" merged.tlk </dev/null >/dev/null
iconv -f WINDOWS-1252 -t UTF-8 merged.txt | grep -E 'Café|Épée'
