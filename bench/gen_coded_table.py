#!/usr/bin/env python3
"""Writes a talk table whose texts are mostly outside ASCII, in one code page: Cyrillic words in
cp1251, kana and kanji in cp932. ASCII text would only measure the programs' fast path.

    python3 bench/gen_coded_table.py --codepage 1251|932 [--entries N] [--seed S] output.tlk

Every character used comes back from decoding and encoding again unchanged; a tenth of the
entries have a sound name, a fifth of the texts two lines."""

import argparse
import random
import struct


def alphabet(codepage):
    if codepage == "1251":
        return [chr(c) for c in range(0x410, 0x450)] + ["ё", "Ё"]
    chars = [chr(c) for c in list(range(0x3041, 0x3094)) + list(range(0x30A1, 0x30F7))]
    # The first level of JIS kanji, as cp932 has them (lead bytes 0x88 to 0x98).
    for lead in range(0x88, 0x99):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                c = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if c.encode("cp932") == bytes([lead, trail]):
                chars.append(c)
    return chars


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--codepage", choices=["1251", "932"], required=True)
    ap.add_argument("--entries", type=int, default=1500000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("output")
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    chars = alphabet(a.codepage)
    codec = "cp" + a.codepage
    words = []
    for _ in range(4000):
        words.append("".join(rnd.choice(chars) for _ in range(rnd.randint(2, 9))).encode(codec))
    recs, texts = bytearray(), bytearray()
    for i in range(a.entries):
        k = rnd.random()
        text = b"" if k < 0.05 else b" ".join(rnd.choice(words) for _ in range(rnd.randint(3, 14))) + b"."
        if text and rnd.random() < 0.2:
            text += b"\r\n" + b" ".join(rnd.choice(words) for _ in range(rnd.randint(2, 6)))
        sound = b"vo_%07d" % i if rnd.random() < 0.1 else b""
        flags = (1 if text else 0) | (6 if sound else 0)
        recs += struct.pack("<i16siiiif", flags, sound, 0, 0, len(texts) if text else 0, len(text),
                            1.5 if sound else 0.0)
        texts += text
    with open(a.output, "wb") as out:
        out.write(struct.pack("<4s4siii", b"TLK ", b"V3.0", 0, a.entries, 20 + 40 * a.entries))
        out.write(recs)
        out.write(texts)


if __name__ == "__main__":
    main()
