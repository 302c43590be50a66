"""qwelspill: writing the source text of a large table, against copying it."""


def cases(ctx, Case):
    return ctx.against_copy("qwelspill", "qwelspill", ctx.table, "spill.txt", limit=1.5)
