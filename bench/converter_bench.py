"""qwelspill: writing the source text of a large table, against copying it."""


def cases(ctx, Case):
    exe = ctx.exe("qwelspill")
    if not exe:
        return []
    table = ctx.table()
    out = ctx.out("spill.txt")
    return [Case("qwelspill", [exe, table, out], ["cp", "--reflink=never", table, ctx.out("copy.tlk")],
                 remove=[out, ctx.out("copy.tlk")], limit=1.5, max_rss_mib=16)]
