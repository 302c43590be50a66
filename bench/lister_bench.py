"""qwelroll: listing a large table, against copying it."""


def cases(ctx, Case):
    return ctx.against_copy("qwelroll list", "qwelroll", ctx.table, "list.tab", limit=1.0)
