#!/usr/bin/env python3
"""Writes a messy talk table: every oddity that a table made elsewhere may hold.

    python3 messy_tlk.py [--entries N] [--seed S] [--layout L] OUTPUT

The same options always give the same bytes. Every table is one that
qwelspill accepts (texts of at most 65,534 bytes inside the file), but
nothing else is kept: random flags, variances and languages; texts with
NULs, leading empty lines, trailing line breaks, lone CRs, a CR at the end,
backslashes and lines that begin with "@" (also "@end" and "@@"); sound
names with blanks, control bytes or bytes behind their NUL; sound lengths of
every kind (-0.0, subnormal, tiny, huge, infinite, quiet and signalling
NaN); entries with nothing but a length or a flag; all-zero and trailing
empty entries; texts shared, gapped, overlapping and out of order; bytes
between the entry table and the texts, between texts and behind them.

Layouts: packed, gapped, shared, reversed, shuffled, early (the string
data begins inside the entry table), empty (no entries, maybe bytes behind
the header), or mixed (the default: chosen from the seed).
"""

import argparse
import random
import struct

LAYOUTS = ("packed", "gapped", "shared", "reversed", "shuffled", "early", "empty")

PIECES = [b"Hello", b"caf\xe9", b"@end", b"@@x", b"@5", b"@sound x", b"a\\b", b"\\0", b"\\", b"\x00",
          b"\r", b"\n", b"\r\n", b"\n\n", b" ", b"\t", b"@", b"\x1a", b"\xff", b"text", b"@leng 1"]


def messy_text(rnd):
    kind = rnd.random()
    if kind < 0.15:
        return b""
    if kind < 0.35:
        return rnd.choice([b"Plain line", b"Two\nlines", b"Crlf\r\nlines", b"x"])
    parts = [rnd.choice(PIECES) for _ in range(rnd.randint(1, 8))]
    if rnd.random() < 0.2:
        parts.insert(0, b"\n" * rnd.randint(1, 3))
    if rnd.random() < 0.2:
        parts.append(rnd.choice([b"\n", b"\r\n", b"\n\n", b"\r", b"\r\r"]))
    if rnd.random() < 0.1:
        parts.insert(0, b"@")
    return b"".join(parts)


def messy_resref(rnd):
    kind = rnd.random()
    if kind < 0.4:
        return b"\0" * 16
    if kind < 0.6:
        name = rnd.choice([b"vs_x", b"nw_sound_16bytes", b"a", b"mail@host"])
        return (name + b"\0" * 16)[:16]
    if kind < 0.7:
        return b"vs_x\0junk\x01\0\0\0\0\0\0\0"[:16]
    if kind < 0.8:
        return (b"two words\0" + b"\0" * 16)[:16]
    if kind < 0.9:
        return (b"\x01\x7f\\back\t" + b"\0" * 16)[:16]
    return bytes(rnd.randrange(256) for _ in range(16))


def messy_length(rnd):
    kind = rnd.random()
    if kind < 0.4:
        return struct.pack("<f", 0.0)
    choices = [b"\x00\x00\x00\x80", b"\x01\x00\x00\x00", b"\x00\x00\x80\x7f", b"\x00\x00\x80\xff",
               b"\x00\x00\xc0\x7f", b"\x01\x00\x80\x7f", b"\xff\xff\xff\xff"]
    if kind < 0.6:
        return rnd.choice(choices)
    value = rnd.choice([1.5, -2.0, 0.1, 4.2, 1e-7, 3e-12, 1e37, -1e38, 123456.789])
    return struct.pack("<f", value)


def build(entries, seed, layout):
    rnd = random.Random(seed)
    if layout == "mixed":
        layout = LAYOUTS[seed % len(LAYOUTS)]
    count = 0 if layout == "empty" else entries
    records = []
    for i in range(count):
        flags = rnd.choice([0, 1, 6, 7, 5, 0x10, -1]) if rnd.random() < 0.3 else None
        volume = rnd.choice([0, 0, 0, 3, -7, 2 ** 31 - 1])
        pitch = rnd.choice([0, 0, 0, 1, -2 ** 31])
        resref = messy_resref(rnd)
        length = messy_length(rnd)
        text = messy_text(rnd)
        if rnd.random() < 0.08:
            resref, length, text, flags, volume, pitch = b"\0" * 16, b"\0" * 4, b"", 0, 0, 0
        records.append([flags, resref, volume, pitch, None, text, length])
    # Trailing empty entries.
    trailing = rnd.randint(0, 3) if records and rnd.random() < 0.5 else 0
    for r in records[len(records) - trailing:]:
        r[:] = [0, b"\0" * 16, 0, 0, None, b"", b"\0" * 4]

    table_end = 20 + 40 * count
    if layout == "early" and count:
        entries_offset = 20 + 40 * rnd.randrange(count)
    else:
        entries_offset = table_end + (rnd.choice([0, 1, 17, 300]) if layout != "packed" else 0)
    data = bytearray()
    texted = [r for r in records if r[5]]
    order = list(texted)
    if layout == "reversed":
        order.reverse()
    elif layout == "shuffled":
        rnd.shuffle(order)
    placed = {}
    for r in order:
        text = r[5]
        if layout == "shared" and rnd.random() < 0.3 and placed:
            # The same bytes again, or a text inside another one.
            key = rnd.choice(list(placed))
            at = placed[key]
            if text in key:
                r[4] = at + key.index(text)
                continue
            r[5] = key
            r[4] = at
            continue
        if layout == "gapped" and rnd.random() < 0.3:
            data += bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 40)))
        r[4] = len(data)
        placed[text] = len(data)
        data += text
    if layout != "packed" and rnd.random() < 0.7:
        data += bytes(rnd.choice([0, 0, 0, 0x40, 0x0a, 0x0d, 0x5c]) for _ in range(rnd.randint(1, 64)))

    out = bytearray()
    language = rnd.choice([0, 0, 1, 2, 128, -1])
    out += b"TLK V3.0" + struct.pack("<iii", language, count, entries_offset)
    for flags, resref, volume, pitch, offset, text, length in records:
        size = len(text)
        if offset is None:
            offset = rnd.choice([0, 0, 0, 5, -3]) if size == 0 else 0
        if flags is None:
            flags = (1 if size else 0) | (6 if resref[0] else 0)
        out += struct.pack("<i16siiii", flags, resref, volume, pitch, offset, size) + length
    if layout == "early":
        # The offsets count from inside the entry table: each text is the
        # file's bytes there, entries included, and all of them end inside
        # the file, which is as long as the table and the string data.
        return bytes(out) + bytes(data)
    gap = bytes(rnd.randrange(256) for _ in range(entries_offset - table_end))
    return bytes(out) + gap + bytes(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--entries", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--layout", choices=LAYOUTS + ("mixed",), default="mixed")
    ap.add_argument("output")
    a = ap.parse_args()
    with open(a.output, "wb") as f:
        f.write(build(a.entries, a.seed, a.layout))


if __name__ == "__main__":
    main()
