#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/seeds/<target>/.

The tables and sources are the small fixtures of the tests: the bundled
sample, the three-entry table and its source text, fields at their limits,
counts and sizes that stop a run, and sources with every kind of line.
"""

import os
import runpy
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")
SAMPLE = os.path.join(HERE, "..", "samples", "sample.tlk")


def table(entries, count=None, offset=None, ftype=b"TLK ", version=b"V3.0", language=0):
    """entries: (text, sound, length) or a dict with raw fields."""
    recs, texts = bytearray(), bytearray()
    for e in entries:
        if isinstance(e, dict):
            bits = e.get("bits")
            length = struct.pack("<I", bits) if bits is not None else struct.pack("<f", e.get("length", 0.0))
            recs += struct.pack("<i16siiii", e.get("flags", 0), e.get("sound", b""), e.get("volume", 0),
                                e.get("pitch", 0), e.get("offset", 0), e.get("size", 0)) + length
            texts += e.get("text", b"")
            continue
        text, sound, length = e
        flags = (1 if text else 0) | (6 if sound else 0)
        recs += struct.pack("<i16siiiif", flags, sound, 0, 0, len(texts) if text else 0, len(text), length)
        texts += text
    n = len(entries)
    count = n if count is None else count
    offset = 20 + 40 * n if offset is None else offset
    body = bytes(recs)
    if len(body) + 20 < offset:
        body += bytes(offset - 20 - len(body))
    return struct.pack("<4s4siii", ftype, version, language, count, offset) + body + bytes(texts)


# An exact source with every kind of line, for the compiler's two readings.
EXACT_SOURCE = (b"@tlk exact 1\n;Header: TLK V3.0, lang 2, 9 entries, ofs 0x00000174\n@language 2\n@count 9\n"
                b"@entriesoffset 380\n\n@0\nHello\n\n@end\n"
                b"\n@1\n@sound vs_x\n@leng 1.500000000000000000\nTwo\r\nlines\n@end\n"
                b"\n@data\nfill\\0\n@end\n"
                b"\n@3\n@resref vs_x\\0old\n@lengbits 80000000\n@flags 0\n@volume 3\n@pitch -4\n@offset 2\n"
                b"@@shared\n@end\n"
                b"\n@4\n\n\nlead\n\n@end\n"
                b"\n@6\n@sound a\n@end\n"
                b"\n@7\n@escaped\nnul\\0cr\\r\\x41\n@end\n"
                b"\n@data -20\n\\0\n@end\n;end of file")


def spill(data):
    """The source text of a table, as the converter writes it."""
    _, _, language, count, offset = struct.unpack_from("<4s4siii", data)
    out = b"@tlk\n;Header: TLK V3.0, lang %d, %d entries, ofs 0x%08X\n" % (language, count, offset)
    for i in range(count):
        _, sound, _, _, place, size, length = struct.unpack_from("<i16siiiif", data, 20 + 40 * i)
        sound = sound.split(b"\0")[0]
        if size == 0 and not sound:
            continue
        out += b"\n@%d\n" % i
        if sound:
            out += b"@sound " + sound + b"\n"
        if length != 0.0:
            out += b"@leng %.18f\n" % length
        out += data[offset + place:offset + place + size].split(b"\0")[0] + b"\n@end\n"
    return out + b";end of file"


def window_slides():
    """A source in the converter's layout larger than the 32 KiB window, so that it slides."""
    out = [b"@tlk\n;Header: TLK V3.0, lang 0, 400 entries, ofs 0x00003E94\n"]
    for i in range(400):
        out.append(b"\n@%d\n" % i)
        if i % 3 == 0:
            out.append(b"@sound vs_%d\n@leng %d.500000000000000000\n" % (i, i % 7))
        out.append(b"Line %d " % i + b"word " * (i % 40) + b"\n@end\n")
    out.append(b";end of file")
    return b"".join(out)


def write(target, name, data):
    d = os.path.join(SEEDS, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    sample = open(SAMPLE, "rb").read()
    three = table([(b"Hello", b"", 0.0), (b"", b"", 0.0), (b"A\nB", b"vs_x", 1.5)])
    odd = table([
        {"flags": -2147483647, "sound": b"abcdefghijklmnop", "volume": 0x41414141, "offset": 0x1A2B, "size": -1,
         "bits": 0x80000000},
        {"flags": 7, "sound": b"snd01", "offset": 0, "size": 3, "length": 0.0078125, "text": b"abc"},
        {"flags": 0, "size": 0, "bits": 0x7FC00000},  # a quiet NaN
        {"flags": 0, "size": 0, "bits": 0xFF800000},  # -INF
        {"flags": 0, "size": 0, "length": 1e37},
    ])
    tables = {
        "sample.tlk": sample,
        "three.tlk": three,
        "odd.tlk": odd,
        "empty.tlk": table([]),
        "negative_count.tlk": table([(b"x", b"", 0.0)], count=-5),
        "min_count.tlk": table([], count=-2147483648),
        "huge_count.tlk": table([(b"x", b"", 0.0)], count=2147483647),
        "big_text.tlk": table([(b"Hello", b"", 0.0), {"flags": 1, "offset": 0, "size": 70000}]),
        "text_past_end.tlk": table([{"flags": 1, "offset": 100, "size": 50}, (b"y", b"", 0.0)]),
        "signalling_nan.tlk": table([(b"a", b"", 0.0), {"sound": b"s", "bits": 0x7F800001}]),
        "cut_entry.tlk": three[:110],
        "cut_text.tlk": three[:-1],
        "foreign_version.tlk": table([(b"x", b"", 0.0)], version=b"V3.1"),
        "small_offset.tlk": table([(b"Hi", b"", 0.0), (b"there", b"", 0.0)], offset=20),
    }
    for name, data in tables.items():
        write("fuzz_lister", name, data)
        write("fuzz_converter", name, data)
        write("fuzz_exact", name, data)
    # Tables made elsewhere: every oddity the exact form must keep.
    messy = runpy.run_path(os.path.join(HERE, "..", "tests", "messy_tlk.py"))
    for layout in ("gapped", "shared", "reversed", "shuffled", "early", "empty"):
        write("fuzz_exact", "messy_%s.tlk" % layout, messy["build"](20, 5, layout))

    sources = {
        "sample.txt": spill(sample),
        "three.txt": spill(three),
        "three_crlf.txt": spill(three).replace(b"\n", b"\r\n"),
        "cr_only.txt": spill(three).replace(b"\n", b"\r"),
        "order.txt": b"@tlk\n@0\nA\n@end\n@1\nB\n@end\n@1\nC\n@end\n@2\nD\n@end\n",
        "no_end_line.txt": b"@tlk\n@0\nA\n@end\n@2\nB\n",
        "long_sound.txt": b"@tlk\n@0\n@sound 0123456789abcdefX\n@end\n@2\n@end\n",
        "count_overflow.txt": b"@tlk\n@99999999999\n",
        "no_string_line.txt": b"@TLK V3.0\n@ 0\nA\n@end\n",
        "gaps.txt": b"@tlk\n@0\nfirst\n@end\n@3\n@sound snd\n@leng 2.5\nlast\n@END\n",
        "index_forms.txt": b"@tlk\n@ 12\ntwelve\n@end\n@+13\nx\n@end\n@$0E\ny\n@end\n@15 more words\nz\n@end\n",
        "directives.txt": (b"@tlk\n@0\n@sound\nnext_line rest\n@leng abc\n@leng 1e38\ntext\n@other\nagain\n"
                           b"@end\n@1\n@leng -0\n@sound a\n@sound bb\n\n\n@end\n@2\n@endless\n@end"),
        "nul.txt": b"@tlk\n@0\nA\0B\n@end\n@1\n\0\n@end\n",
        "window_slides.txt": window_slides(),
        "exact.txt": EXACT_SOURCE,
        "exact_crlf.txt": EXACT_SOURCE.replace(b"\n", b"\r\n"),
        "exact_errors.txt": b"@tlk exact 1\n@count x\n\n@0\n@colour red\n@end\n\n@1\n@escaped\n\\q\n@end\n",
    }
    for name, data in sources.items():
        write("fuzz_compiler", name, data)
    # Version 2, its end line, and the lines a hand may get wrong.
    exact2 = EXACT_SOURCE.replace(b"@tlk exact 1", b"@tlk exact 2") + b"\n@eof\n"
    hand = {
        "exact2.txt": exact2,
        "exact2_cut.txt": exact2[:len(exact2) // 2],
        "exact2_behind.txt": exact2 + b"\n@9\nlate\n@end\n",
        "exact2_doubled.txt": (b"@tlk exact 2\n@count 3\n\n@0\n@sound a\n@resref b\n@leng 1.5\n@lengbits 3FC00000\n"
                               b"@offset -40\ntext\n@end\n\n@1\n@flags 1\n@flags 2\n@end\n@eof\n"),
        "exact2_places.txt": (b"@tlk exact 2\n@entriesoffset 0\n\n@0\n@offset 0\nTLK \n@end\n\n@1\n@offset 2000000\n"
                              b"far\n@end\n\n@data 100\nxy\\0\n@end\n\n@2\n@offset 60\nmid\n@end\n@eof\n"),
    }
    for name, data in hand.items():
        write("fuzz_compiler", name, data)
        write("fuzz_exact", name, data)
    write("fuzz_exact", "exact.txt", EXACT_SOURCE)

    lower = table([(b"Hello", b"", 0.0), (b"", b"vs_low", 0.0), (b"Low two", b"vs_l2", 2.0)])
    upper = table([(b"Up zero", b"", 0.0), (b"Up one", b"vs_up", 1.5), (b"Up two", b"", 0.0),
                   (b"Up three\r\n", b"", 0.0)], language=5)
    pairs = {
        "lower_upper": (lower, upper),
        "sample_sample": (sample, sample),
        "empty_three": (table([]), three),
        "three_sample": (three, sample),
        "cut_upper": (lower, upper[:150]),
    }
    ranges = {"lower_upper": (1, 2), "sample_sample": (0, 10), "empty_three": (0, 3), "three_sample": (5, 3),
              "cut_upper": (3, 1)}
    for name, (low, up) in pairs.items():
        both = struct.pack("<H", len(low)) + low + up
        write("fuzz_mixer_update", name + ".bin", both)
        write("fuzz_mixer_replace", name + ".bin", struct.pack("<bb", *ranges[name]) + both)
    write("fuzz_mixer_replace", "count_zero.bin", struct.pack("<bb", 2, 0) + struct.pack("<H", len(lower)) + lower + upper)
    write("fuzz_mixer_replace", "negative.bin", struct.pack("<bb", -1, 1) + struct.pack("<H", len(lower)) + lower + upper)

    # Real numbers: four bytes of bits and one for the shape.
    for name, bits in {"one": 0x3F800000, "tiny": 0x00000001, "big": 0x7F7FFFFF, "half": 0x3C000000,
                       "negzero": 0x80000000, "qnan": 0x7FC00000, "inf": 0x7F800000}.items():
        for shape in (0, 1, 7):
            write("fuzz_format_real", "%s_%d.bin" % (name, shape), struct.pack("<IB", bits, shape))


if __name__ == "__main__":
    main()
