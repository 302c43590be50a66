"""qwelbind: compiling the source text of a large table, against copying that source text."""

import os
import subprocess


def cases(ctx, Case):
    exe = ctx.exe("qwelbind")
    if not exe:
        return []
    source = ctx.source()
    out = ctx.out("bind.tlk")
    copy = ctx.out("copy-source.txt")
    return [Case("qwelbind compile", [exe, source, out], ["cp", "--reflink=never", source, copy],
                 remove=[out, copy], limit=2.0, max_rss_mib=16)] + exact_cases(ctx, Case)


def exact_cases(ctx, Case):
    """qwelbind on the exact source of a table against qwelbind on its plain source, in the same run."""
    exe, spill = ctx.exe("qwelbind"), ctx.exe("qwelspill")
    if not exe or not spill:
        return []
    table = ctx.table()
    plain, exact = ctx.out("bind-plain-source.txt"), ctx.out("bind-exact-source.txt")
    for path, opts in ((plain, []), (exact, ["--exact"])):
        if not os.path.exists(path):
            subprocess.run([spill] + opts + [table, path], check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL)
    plain_out, exact_out = ctx.out("bind-plain.tlk"), ctx.out("bind-exact.tlk")
    return [Case("qwelbind exact source", [exe, exact, exact_out], [exe, plain, plain_out],
                 remove=[exact_out, plain_out], limit=1.2, max_rss_mib=16)]
