#!/usr/bin/env python3
"""Checks the code page tables (made from Python's codecs by
common/code_page_tables.py) against glibc's charmaps, on every byte
sequence of each code page that a charmap covers.

    code_page_charmaps.py [CHARMAP_DIR]     (default /usr/share/i18n/charmaps)

A byte sequence is text of a charmap when its line maps it to one code
point and is not marked %IRREVERSIBLE%. Every sequence where the two
differ must be allowed by one of the rules below, and every rule must be
needed by some sequence (so a rule that no longer applies shows). Exit 0
when all agree but for the rules, 1 with the other differences listed, 77
(skipped) without the charmaps (Debian's package `locales`).

The rules, each for one kind of difference and nothing else:
  c1         (CP1250 to CP1258) a byte 0x80 to 0x9F that the page leaves
             undefined: text here as the C1 code point of the same value,
             not in the charmap.
  cp932      (WINDOWS-31J, SHIFT_JIS) the single bytes 0x80, 0xA0 and 0xFD
             to 0xFF: text here as U+0080 and U+F8F0 to U+F8F3, as Windows
             maps them, not in the charmaps.
  shift-jis  SHIFT_JIS is JIS X 0201 and 0208, not Windows' 932: 0x5C and
             0x7E are the yen sign and the overline there; NEC row 13 (lead
             0x87) and the leads 0xED to 0xFC (the NEC-selected and the IBM
             extensions, the user-defined rows) are not in it; seven
             symbols of row 1 and 2 (0x815F 0x8160 0x8161 0x817C 0x8191
             0x8192 0x81CA) are JIS' code points there, Microsoft's here.
  gbk        0x80: glibc's GBK has the euro sign that Windows' 936 added;
             Python's GBK leaves it out, so here it is not text.
  big5       BIG5 against Windows' 950: 0x80 is U+0080 in the charmap and
             not text here; in the rows 0xC6A1 to 0xC8FE the charmap maps
             to private use where 950 has the kana, Cyrillic letters and
             circled numbers of the ETEN extensions (up to 0xC7FC), or
             nothing.
"""
import gzip
import os
import re
import sys

# The generator is imported for its mapping; no byte code left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import code_page_tables  # noqa: E402

SKIP = 77

# (charmap, code page number)
CHARMAPS = [
    ("CP1250", 1250), ("CP1251", 1251), ("CP1252", 1252), ("CP1253", 1253), ("CP1254", 1254),
    ("CP1255", 1255), ("CP1256", 1256), ("CP1257", 1257), ("CP1258", 1258),
    ("CP949", 949), ("GBK", 936), ("BIG5", 950), ("SHIFT_JIS", 932), ("WINDOWS-31J", 932),
]

LINE = re.compile(r"^(%IRREVERSIBLE%)?((?:<U[0-9A-Fa-f]+>)+)\s+((?:/x[0-9A-Fa-f]{2})+)")


def read_charmap(path):
    """{bytes: (code points, reversible)}"""
    entries = {}
    inside = False
    with gzip.open(path, "rt", encoding="ascii", errors="replace") as f:
        for line in f:
            if line.startswith("CHARMAP"):
                inside = True
                continue
            if line.startswith("END CHARMAP"):
                break
            m = LINE.match(line) if inside else None
            if not m:
                continue
            cps = tuple(int(u, 16) for u in re.findall(r"<U([0-9A-Fa-f]+)>", m.group(2)))
            seq = bytes(int(h, 16) for h in re.findall(r"/x([0-9A-Fa-f]{2})", m.group(3)))
            entries.setdefault(seq, (cps, m.group(1) is None))
    return entries


def charmap_text(entries):
    """The charmap's text: {bytes: code point}."""
    text = {}
    for seq, (cps, reversible) in entries.items():
        if reversible and len(cps) == 1:
            text[seq] = cps[0]
    return text


def jis_row(seq):
    """The row (1-based) of JIS X 0208 that a two-byte Shift_JIS sequence is in."""
    lead = seq[0]
    base = lead - 0x81 if lead < 0xA0 else lead - 0xC1
    return base * 2 + (2 if seq[1] >= 0x9F else 1)


MICROSOFT_SYMBOLS = {bytes.fromhex(h) for h in ("815F", "8160", "8161", "817C", "8191", "8192", "81CA")}


def is_private_use(cp):
    return cp is not None and 0xE000 <= cp <= 0xF8FF


def rule(name, seq, ours, glibc):
    """The rule that allows a difference, or None."""
    single = len(seq) == 1
    if name.startswith("CP12"):
        if single and 0x80 <= seq[0] <= 0x9F and ours == seq[0] and glibc is None:
            return "c1"
    if name in ("WINDOWS-31J", "SHIFT_JIS"):
        if single and glibc is None and (seq, ours) in ((b"\x80", 0x80), (b"\xA0", 0xF8F0), (b"\xFD", 0xF8F1),
                                                        (b"\xFE", 0xF8F2), (b"\xFF", 0xF8F3)):
            return "cp932"
    if name == "SHIFT_JIS":
        if single and seq[0] in (0x5C, 0x7E) and ours == seq[0]:
            return "shift-jis"
        if not single and glibc is None and ours is not None and (seq[0] == 0x87 or seq[0] >= 0xED):
            return "shift-jis"
        if seq in MICROSOFT_SYMBOLS and ours is not None and glibc is not None:
            return "shift-jis"
    if name == "GBK":
        if seq == b"\x80" and ours is None and glibc == 0x20AC:
            return "gbk"
    if name == "BIG5":
        if seq == b"\x80" and ours is None and glibc == 0x80:
            return "big5"
        if not single and 0xC6A1 <= seq[0] * 256 + seq[1] <= 0xC8FE and is_private_use(glibc) \
                and not is_private_use(ours):
            return "big5"
    return None


def show(cp):
    return "not text" if cp is None else "U+%04X" % cp


def compare(name, number, entries):
    _, codec, multi_byte = next(p for p in code_page_tables.PAGES if p[0] == number)
    ours = code_page_tables.mapping(number, codec, multi_byte)
    glibc = charmap_text(entries)
    sequences = [bytes([b]) for b in range(256)]
    if multi_byte:
        sequences += [bytes([lead, trail]) for lead in range(0x80, 256) for trail in range(256)]
    used = {}
    failures = []
    for seq in sequences:
        a, g = ours.get(seq), glibc.get(seq)
        if a == g:
            continue
        r = rule(name, seq, a, g)
        if r is None:
            failures.append("%s (cp%d) %s: here %s, glibc %s" % (name, number, seq.hex().upper(), show(a), show(g)))
        else:
            used[r] = used.get(r, 0) + 1
    return used, failures, len(sequences)


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/i18n/charmaps"
    if not os.path.isdir(directory):
        print("skipped: no charmaps in %s (Debian's package locales)" % directory)
        return SKIP
    failures = []
    checked = 0
    expected_rules = {"CP1250": {"c1"}, "CP1251": {"c1"}, "CP1252": {"c1"}, "CP1253": {"c1"}, "CP1254": {"c1"},
                      "CP1255": {"c1"}, "CP1256": set(), "CP1257": {"c1"},
                      "CP1258": {"c1"}, "CP949": set(), "GBK": {"gbk"}, "BIG5": {"big5"},
                      "SHIFT_JIS": {"cp932", "shift-jis"}, "WINDOWS-31J": {"cp932"}}
    for name, number in CHARMAPS:
        path = os.path.join(directory, name + ".gz")
        if not os.path.exists(path):
            failures.append("%s: no charmap %s" % (name, path))
            continue
        used, page_failures, count = compare(name, number, read_charmap(path))
        checked += count
        failures += page_failures
        if set(used) != expected_rules[name]:
            failures.append("%s: rules needed %s, expected %s" % (name, sorted(used), sorted(expected_rules[name])))
        print("%-12s cp%-5d %6d sequences, differences by rule: %s" % (
            name, number, count, ", ".join("%s %d" % kv for kv in sorted(used.items())) or "none"))
    for f in failures[:200]:
        print(f)
    if len(failures) > 200:
        print("... and %d more" % (len(failures) - 200))
    print("%d byte sequences checked, %d differences outside the rules" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
