#!/usr/bin/env python3
"""Writes sample.tlk, the small talk table that the demo works on.

Texts are bytes in Windows-1252, as a game's table holds them; one text has
CR LF line breaks, one entry has only a sound, one index is empty.
"""

import os
import struct

ENTRIES = [
    (b"Bad Strref", b"", 0.0),
    (b"Ring of Protection +2", b"", 0.0),
    (b"Greetings, traveller. The road to Neverwinter is long.", b"vs_greet01", 2.5),
    (b"", b"", 0.0),
    (b"Caf\xe9 du Port", b"", 0.0),
    (b"First line of a letter.\r\nSecond line.\r\n\r\nSigned: the mayor", b"vs_letter", 7.25),
    (b"", b"fs_door_open", 0.75),
    (b"Long Sword", b"", 0.0),
    (b"You have no business here, stranger.", b"vs_guardwarn_0016", 3.0),
    (b"Potion of Cure Light Wounds", b"", 0.0),
]


def main():
    recs, texts = bytearray(), bytearray()
    for text, sound, length in ENTRIES:
        flags = (1 if text else 0) | (6 if sound else 0)
        recs += struct.pack("<i16siiiif", flags, sound[:16], 0, 0, len(texts) if text else 0, len(text), length)
        texts += text
    n = len(ENTRIES)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.tlk")
    with open(out, "wb") as f:
        f.write(struct.pack("<4s4siii", b"TLK ", b"V3.0", 0, n, 20 + 40 * n) + recs + texts)


if __name__ == "__main__":
    main()
