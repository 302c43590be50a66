#!/usr/bin/env python3
"""Writes a talk table whose texts hold every character of a multi-byte code page that comes
back from decoding and encoding again, each once, in its bytes: lines of 60 characters, texts of
up to 600, CR LF and LF breaks, some sound names in the code page too.

    python3 tests/coded_tlk.py --codepage 932|936|949|950 output.tlk"""

import argparse
import struct


# Pairs that Python's codec takes back but Windows encodes to other bytes, which are not text of
# the page: the NEC-selected IBM extensions of 932, whose characters Windows writes as IBM's.
NOT_TEXT_LEADS = {"cp932": {0xED, 0xEE}}


def characters(codec):
    out = []
    for lead in range(0x81, 0xFF):
        if lead in NOT_TEXT_LEADS.get(codec, ()):
            continue
        for trail in range(0x40, 0xFF):
            b = bytes([lead, trail])
            try:
                c = b.decode(codec)
            except UnicodeDecodeError:
                continue
            if len(c) == 1 and c.encode(codec) == b:
                out.append(b)
    # The single bytes above ASCII that are characters of their own (half-width katakana in 932).
    for byte in range(0x80, 0x100):
        b = bytes([byte])
        try:
            if b.decode(codec).encode(codec) == b:
                out.append(b)
        except UnicodeDecodeError:
            pass
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--codepage", required=True)
    ap.add_argument("output")
    a = ap.parse_args()
    codec = "cp" + a.codepage
    chars = characters(codec)
    texts = []
    for k in range(0, len(chars), 600):
        part = chars[k:k + 600]
        lines = [b"".join(part[j:j + 60]) for j in range(0, len(part), 60)]
        texts.append((b"\r\n" if k % 1200 else b"\n").join(lines))
    recs, data = bytearray(), bytearray()
    for i, text in enumerate(texts):
        sound = b"v" + chars[i * 7 % len(chars)] if i % 5 == 0 else b""
        recs += struct.pack("<i16siiiif", 1 | (6 if sound else 0), sound, 0, 0, len(data), len(text), 0.0)
        data += text
    with open(a.output, "wb") as out:
        out.write(struct.pack("<4s4siii", b"TLK ", b"V3.0", 0, len(texts), 20 + 40 * len(texts)))
        out.write(recs)
        out.write(data)


if __name__ == "__main__":
    main()
