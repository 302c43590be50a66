#!/usr/bin/env python3
"""Writes a large talk table of realistic entries, or its source text, for benchmarks.

    python3 gen_table.py [--entries N] [--seed S] [--source] OUTPUT

The same options always give the same bytes. The table is laid out as the
compiler writes it (entry table behind the header, texts packed in index
order, flags derived), and its source text is written as the converter writes
it, so compiling the source gives the table back byte for byte. For that the
texts hold no NUL, do not start with an empty line or end with a line break,
have no line that begins with "@"; sound names have no blanks; the last entry
is not empty.

Mix of entries: about 2% empty, 1% sound only, 40% short names, 50% dialog
lines, 6% medium texts with line breaks, 0.8% long descriptions of 1-8 KB;
about 30% carry a sound name (4-16 characters) and a sound length.
"""

import argparse
import random
import struct
import sys
from fractions import Fraction

WORDS = ("the of and to in is you that it he was for on are as with his they at be this have from or one "
         "had by word but not what all were we when your can said there use an each which she do how their "
         "if will up other about out many then them these so some her would make like him into time has look "
         "two more write go see number no way could people my than first water been call who oil its now find "
         "long down day did get come made may part sword shield ring amulet potion scroll dragon castle king "
         "queen knight wizard temple gold silver cursed blessed ancient forgotten shadow flame frost").split()
ACCENTED = [b"caf\xe9", b"na\xefve", b"\xc9lan", b"se\xf1or", b"M\xfcller", b"\xe0 bient\xf4t", b"d\xe9j\xe0"]


def format_leng(x):
    """The 18-decimal text of a single-precision value (exact, as the converter writes it)."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    neg = bits >> 31
    v = abs(Fraction(struct.unpack("<f", struct.pack("<I", bits))[0]))
    if v == 0:
        digits, e = "", 0
    else:
        b = v.numerator.bit_length() - v.denominator.bit_length()
        if Fraction(2) ** b > v:
            b -= 1
        e = (1233 * b) // 4096
        n = round(v * Fraction(10) ** (17 - e))  # Python rounds ties to even
        if n >= 10 ** 18:
            n = round(Fraction(n, 10))
            e += 1
        digits = "%018d" % n
    k = 18 + e + 1
    if 0 <= k < 18 and digits:
        keep, up = digits[:k], digits[k] >= "5"
        if up:
            bumped = str(int(keep or "0") + 1)
            if len(bumped) > len(keep):
                keep, e = "1", e + 1
            else:
                keep = bumped.rjust(len(keep), "0")
        digits = keep
    elif k < 0:
        digits = ""
    get = lambda i: digits[i] if i < len(digits) else "0"
    text = "-" if neg else ""
    nxt = 0
    if e < 0:
        text += "0"
    else:
        text += "".join(get(i) for i in range(e + 1))
        nxt = e + 1
    frac = ""
    if e < -1:
        frac = "0" * min(-e - 1, 18)
    while len(frac) < 18:
        frac += get(nxt)
        nxt += 1
    return text + "." + frac


def sentence(rnd, lo, hi):
    out = bytearray()
    target = rnd.randint(lo, hi)
    while len(out) < target:
        w = rnd.choice(WORDS).encode()
        if rnd.random() < 0.03:
            w = rnd.choice(ACCENTED)
        if not out:
            w = w[:1].upper() + w[1:]
        elif rnd.random() < 0.1:
            out += b","
        out += (b" " if out else b"") + w
    return bytes(out[:max(target, 1)]).rstrip() + b"."


def make_text(rnd, kind):
    brk = b"\r\n" if rnd.random() < 0.3 else b"\n"
    if kind == "name":
        return sentence(rnd, 5, 40)[:-1]
    if kind == "line":
        return b" ".join(sentence(rnd, 15, 60) for _ in range(rnd.randint(1, 3)))
    if kind == "medium":
        return brk.join(sentence(rnd, 60, 250) for _ in range(rnd.randint(2, 4)))
    paras = []
    size, target = 0, rnd.randint(1000, 8000)
    while size < target:
        p = b" ".join(sentence(rnd, 60, 200) for _ in range(rnd.randint(2, 5)))
        paras.append(p)
        size += len(p) + 2
    return (brk + brk).join(paras)


def entries(n, seed):
    rnd = random.Random(seed)
    for i in range(n):
        r = rnd.random()
        if r < 0.02 and i != n - 1:
            yield b"", b"", 0.0
            continue
        if r < 0.03:
            text = b""
        elif r < 0.43:
            text = make_text(rnd, "name")
        elif r < 0.93:
            text = make_text(rnd, "line")
        elif r < 0.992:
            text = make_text(rnd, "medium")
        else:
            text = make_text(rnd, "long")
        sound, length = b"", 0.0
        if not text or rnd.random() < 0.3:
            size = 16 if rnd.random() < 0.1 else rnd.randint(4, 15)
            sound = ("vs_%07d" % i).encode()[:size].ljust(size, b"x")
            length = rnd.randint(1, 4000) / 100.0
            length = struct.unpack("<f", struct.pack("<f", length))[0]
        yield text, sound, length


def write_table(out, n, seed):
    recs = bytearray()
    texts = bytearray()
    for text, sound, length in entries(n, seed):
        flags = (1 if text else 0) | (6 if sound else 0)
        off = len(texts) if text else 0
        recs += struct.pack("<i16siiiif", flags, sound, 0, 0, off, len(text), length)
        texts += text
    out.write(struct.pack("<4s4siii", b"TLK ", b"V3.0", 0, n, 20 + 40 * n))
    out.write(recs)
    out.write(texts)


def write_source(out, n, seed):
    out.write(b"@tlk\n;Header: TLK V3.0, lang 0, %d entries, ofs 0x%08X\n" % (n, 20 + 40 * n))
    for i, (text, sound, length) in enumerate(entries(n, seed)):
        if not text and not sound:
            continue
        block = b"\n@%d\n" % i
        if sound:
            block += b"@sound " + sound + b"\n"
        if length != 0.0:
            block += b"@leng " + format_leng(length).encode() + b"\n"
        out.write(block + text + b"\n@end\n")
    out.write(b";end of file")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--entries", type=int, default=150000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--source", action="store_true", help="write the source text instead of the table")
    ap.add_argument("output")
    a = ap.parse_args()
    out = sys.stdout.buffer if a.output == "-" else open(a.output, "wb")
    with out:
        (write_source if a.source else write_table)(out, a.entries, a.seed)


if __name__ == "__main__":
    main()
