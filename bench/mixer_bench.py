"""qwelfuse: update mode and a replace of the middle third on two large tables, against copying the larger one."""

import os


def cases(ctx, Case):
    exe = ctx.exe("qwelfuse")
    if not exe:
        return []
    lower, upper = ctx.table(1), ctx.table(2)
    larger = max((lower, upper), key=os.path.getsize)
    copy = ctx.out("copy.tlk")
    baseline = ["cp", "--reflink=never", larger, copy]
    third = ctx.entries // 3
    update_out, replace_out = ctx.out("update.tlk"), ctx.out("replace.tlk")
    return [
        Case("qwelfuse update", [exe, lower, upper, update_out], baseline,
             remove=[update_out, copy], limit=2.0, max_rss_mib=16),
        Case("qwelfuse replace middle", [exe, "-R%d:%d" % (third, third), lower, upper, replace_out], baseline,
             remove=[replace_out, copy], limit=2.0, max_rss_mib=16),
    ]
