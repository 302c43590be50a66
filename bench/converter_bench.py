"""qwelspill: writing the source text of a large table, against copying it."""


def cases(ctx, Case):
    exe = ctx.exe("qwelspill")
    if not exe:
        return []
    table = ctx.table()
    out = ctx.out("spill.txt")
    return [Case("qwelspill", [exe, table, out], ["cp", "--reflink=never", table, ctx.out("copy.tlk")],
                 remove=[out, ctx.out("copy.tlk")], limit=1.5, max_rss_mib=16)] + exact_cases(ctx, Case)


def exact_cases(ctx, Case):
    """qwelspill --exact against the plain form of the same table, in the same run."""
    exe = ctx.exe("qwelspill")
    if not exe:
        return []
    table = ctx.table()
    plain, exact = ctx.out("spill-plain.txt"), ctx.out("spill-exact.txt")
    return [Case("qwelspill --exact", [exe, "--exact", table, exact], [exe, table, plain],
                 remove=[exact, plain], limit=1.2, max_rss_mib=16)]
