"""qwelroll: listing a large table, against copying it."""


def cases(ctx, Case):
    exe = ctx.exe("qwelroll")
    if not exe:
        return []
    table = ctx.table()
    out = ctx.out("list.tab")
    return [Case("qwelroll list", [exe, table, out], ["cp", "--reflink=never", table, ctx.out("copy.tlk")],
                 remove=[out, ctx.out("copy.tlk")], limit=1.0)]
