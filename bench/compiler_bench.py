"""qwelbind: compiling the source text of a large table, against copying that source text."""


def cases(ctx, Case):
    return ctx.against_copy("qwelbind compile", "qwelbind", ctx.source, "bind.tlk", limit=2.0)
