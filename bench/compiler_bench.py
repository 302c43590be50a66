"""qwelbind: compiling the source text of a large table, against copying that source text."""


def cases(ctx, Case):
    exe = ctx.exe("qwelbind")
    if not exe:
        return []
    source = ctx.source()
    out = ctx.out("bind.tlk")
    copy = ctx.out("copy-source.txt")
    return [Case("qwelbind compile", [exe, source, out], ["cp", "--reflink=never", source, copy],
                 remove=[out, copy], limit=2.0, max_rss_mib=16)]
