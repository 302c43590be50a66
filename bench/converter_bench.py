"""qwelspill: writing the source text of a large table, against copying it; and its exact form
against the plain form of the same table, in the same run."""


def exact_cases(ctx, Case):
    exe = ctx.exe("qwelspill")
    if not exe:
        return []
    table = ctx.table()
    plain, exact = ctx.out("spill-plain.txt"), ctx.out("spill-exact.txt")
    return [Case("qwelspill --exact", [exe, "--exact", table, exact], [exe, table, plain],
                 remove=[exact, plain], limit=1.2, max_rss_mib=16)]


def cases(ctx, Case):
    return ctx.against_copy("qwelspill", "qwelspill", ctx.table, "spill.txt", limit=1.5) + exact_cases(ctx, Case)
