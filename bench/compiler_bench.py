"""qwelbind: compiling the source text of a large table, against copying that source text; and
compiling the table's exact source against compiling its plain one, in the same run."""

import os
import subprocess


def exact_cases(ctx, Case):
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


def cases(ctx, Case):
    return ctx.against_copy("qwelbind compile", "qwelbind", ctx.source, "bind.tlk", limit=2.0) + exact_cases(ctx, Case)
