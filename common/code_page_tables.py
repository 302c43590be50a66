#!/usr/bin/env python3
"""Writes the code page tables of common/code_page.cpp, from Python's codecs.

    code_page_tables.py OUTPUT.inc

A byte sequence is text of a code page only when it decodes to one code
point and that code point encodes back to the very same bytes; a byte
0x80 to 0x9F that a single-byte code page leaves undefined is text as the
C1 code point of the same value. Every other sequence is not text. The
encoder is the exact inverse of that decoding, so no character is ever
best-fitted to a byte of another meaning. Where several sequences decode
to one character and Windows writes another of them than the codec does
(932), PREFERENCE picks the one that is text.

The file holds, for each code page:
  NAME_UTF8[256]       each byte that is text as its UTF-8, packed: the
                       bytes from the lowest up, the length times 2**24; a
                       lead byte as its row of NAME_DOUBLE plus 1; 0: not text
  NAME_DOUBLE[][256]   (multi-byte pages) lead and trail as packed UTF-8, or 0
  NAME_ENCODE_INDEX[256], NAME_ENCODE_BLOCKS[256 * blocks]
                       the bytes of a code point below U+10000 (a single byte
                       as its value, two bytes as lead * 256 + trail; 0: none),
                       by the block of its high byte and its low byte; block
                       0 is empty, blocks 1 to 8 are those of U+0000 to U+07FF
and CODE_PAGE_TABLES[], one CodePage record per page in the order of PAGES.
"""
import codecs
import sys

# (number, Python codec, multi-byte); in the order CodePageNames lists them.
PAGES = [
    (874, "cp874", False),
    (932, "cp932", True),
    (936, "gbk", True),
    (949, "cp949", True),
    (950, "cp950", True),
    (1250, "cp1250", False),
    (1251, "cp1251", False),
    (1252, "cp1252", False),
    (1253, "cp1253", False),
    (1254, "cp1254", False),
    (1255, "cp1255", False),
    (1256, "cp1256", False),
    (1257, "cp1257", False),
    (1258, "cp1258", False),
]


def fail(message):
    sys.exit("code_page_tables.py: " + message)


def round_trip(codec, data):
    """The code point that `data` is as text of the codec, or None."""
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    if len(text) != 1:
        return None
    try:
        back = text.encode(codec)
    except UnicodeEncodeError:
        return None
    return ord(text) if back == data else None


def decodes_at_all(codec, data):
    try:
        data.decode(codec)
        return True
    except UnicodeDecodeError:
        return False


def one_code_point(codec, data):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def rank_932(seq):
    """Which of the sequences of one character Windows writes for it: JIS
    X 0208, then NEC row 13 (lead 0x87), then the IBM extensions (0xFA to
    0xFC), last the NEC-selected IBM extensions (0xED, 0xEE). Python's
    cp932 prefers the NEC-selected rows to the IBM ones; the tables follow
    Windows, so that the bytes Windows' tools write are text."""
    lead = seq[0]
    if lead in (0xED, 0xEE):
        return 3
    if lead >= 0xFA:
        return 2
    return 1 if lead == 0x87 else 0


# The order among sequences of one character where it is not the codec's.
PREFERENCE = {932: rank_932}


def mapping(number, codec, multi_byte):
    """The text of a code page: {bytes: code point}."""
    text = {}
    for b in range(256):
        cp = round_trip(codec, bytes([b]))
        if cp is not None:
            text[bytes([b])] = cp
        elif not multi_byte and 0x80 <= b <= 0x9F and not decodes_at_all(codec, bytes([b])):
            text[bytes([b])] = b
    if multi_byte:
        rank = PREFERENCE.get(number)
        sources = {}
        for lead in range(0x80, 256):
            if bytes([lead]) in text:
                continue
            for trail in range(256):
                seq = bytes([lead, trail])
                cp = round_trip(codec, seq) if rank is None else one_code_point(codec, seq)
                if cp is not None:
                    sources.setdefault(cp, []).append(seq)
        for cp, seqs in sources.items():
            if rank is not None:
                seqs = [min(seqs, key=rank)]
                if len(sources[cp]) == 1 and round_trip(codec, seqs[0]) is None:
                    continue
            text[seqs[0]] = cp
    return text


def check(number, text, multi_byte):
    """The properties the decoder and encoder of code_page.cpp rely on."""
    for b in range(0x80):
        if text.get(bytes([b])) != b:
            fail("cp%d: byte 0x%02X is not ASCII" % (number, b))
    seen = {}
    for seq, cp in text.items():
        if cp >= 0x10000:
            fail("cp%d: %s decodes to U+%04X" % (number, seq.hex(), cp))
        if len(seq) == 2 and (cp == 0 or seq[0] < 0x80):
            fail("cp%d: two-byte %s" % (number, seq.hex()))
        if cp in seen:
            fail("cp%d: U+%04X from %s and %s" % (number, cp, seen[cp].hex(), seq.hex()))
        seen[cp] = seq
    leads = {seq[0] for seq in text if len(seq) == 2}
    if any(bytes([b]) in text for b in leads):
        fail("cp%d: a lead byte is text of its own" % number)
    if not multi_byte and leads:
        fail("cp%d: two-byte text in a single-byte page" % number)


def packed_utf8(cp):
    """The UTF-8 of a code point from its lowest byte up, its length times 2**24."""
    u = chr(cp).encode("utf-8")
    return sum(c << (8 * k) for k, c in enumerate(u)) | (len(u) << 24)


def rows(values, per_line=16):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ",".join("0x%X" % v for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def tables(number, text, multi_byte):
    name = "CP%d" % number
    out = []
    leads = sorted({seq[0] for seq in text if len(seq) == 2})
    utf8 = [0] * 256
    for seq, cp in text.items():
        if len(seq) == 1:
            utf8[seq[0]] = packed_utf8(cp)
    for row, b in enumerate(leads):
        utf8[b] = row + 1
    out.append("static const uint32_t %s_UTF8[256] = {\n%s\n};" % (name, rows(utf8)))
    if multi_byte:
        double = [[0] * 256 for _ in leads]
        for seq, cp in text.items():
            if len(seq) == 2:
                double[leads.index(seq[0])][seq[1]] = packed_utf8(cp)
        out.append("static const uint32_t %s_DOUBLE[%d][256] = {\n%s\n};" % (
            name, len(leads), "\n".join("  {\n%s\n  }," % rows(r) for r in double)))
    # Blocks 1 to 8 are those of U+0000 to U+07FF, even when empty, so
    # that a two-byte UTF-8 character finds its bytes without the index.
    blocks = {high: [0] * 256 for high in range(8)}
    for seq, cp in text.items():
        if cp >= 0x80:
            value = seq[0] if len(seq) == 1 else seq[0] * 256 + seq[1]
            blocks.setdefault(cp >> 8, [0] * 256)[cp & 0xFF] = value
    index = [0] * 256
    block_list = [[0] * 256]
    for high in sorted(blocks):
        index[high] = len(block_list)
        block_list.append(blocks[high])
    out.append("static const uint16_t %s_ENCODE_INDEX[256] = {\n%s\n};" % (name, rows(index)))
    out.append("static const uint16_t %s_ENCODE_BLOCKS[%d] = {\n%s\n};" % (
        name, 256 * len(block_list), "\n".join(rows(r) for r in block_list)))
    record = '  {"cp%d", %d, %s_UTF8, %s, %s_ENCODE_INDEX, %s_ENCODE_BLOCKS},' % (
        number, number, name, name + "_DOUBLE" if multi_byte else "nullptr", name, name)
    return "\n".join(out), record


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: code_page_tables.py OUTPUT.inc")
    parts = ["// Generated by common/code_page_tables.py from Python %s's codecs; not to be edited."
             % sys.version.split()[0],
             ]
    records = []
    for number, codec, multi_byte in PAGES:
        codecs.lookup(codec)
        text = mapping(number, codec, multi_byte)
        check(number, text, multi_byte)
        body, record = tables(number, text, multi_byte)
        parts.append(body)
        records.append(record)
    parts.append("static const CodePage CODE_PAGE_TABLES[] = {\n%s\n};" % "\n".join(records))
    data = "\n".join(parts) + "\n"
    # Written only when it changes, so that a rerun rebuilds nothing.
    try:
        with open(sys.argv[1], encoding="ascii") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write(data)


if __name__ == "__main__":
    main()
