"""qwelspill and qwelbind with --encoding, on tables of Cyrillic (cp1251) and of Japanese (cp932)
text, against the same program without the option on the same table, in the same run."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The bound of the ratio: a code page of one byte per character, one of two.
PAGES = (("1251", 2.0), ("932", 3.0))


def coded_table(ctx, page):
    path = ctx.out("coded-%s-%d.tlk" % (page, ctx.entries))
    if not os.path.exists(path):
        print("generating %s ..." % os.path.basename(path), flush=True)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_coded_table.py"), "--codepage", page,
                        "--entries", str(ctx.entries), path + ".part"], check=True)
        os.rename(path + ".part", path)
    return path


def page_known(spill, page):
    return subprocess.run([spill, "--encoding=" + page], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def cases(ctx, Case):
    spill, bind = ctx.exe("qwelspill"), ctx.exe("qwelbind")
    if not spill or not bind:
        return []
    out = []
    for page, limit in PAGES:
        if not page_known(spill, page):
            continue
        table = coded_table(ctx, page)
        for form in ([], ["--exact"]):
            tag = "%s%s" % (page, " exact" if form else "")
            raw, utf8 = ctx.out("enc-%s-raw.txt" % page), ctx.out("enc-%s-utf8.txt" % page)
            out.append(Case("qwelspill --encoding %s" % tag, [spill] + form + ["--encoding=" + page, table, utf8],
                            [spill] + form + [table, raw], remove=[utf8, raw], limit=limit, max_rss_mib=24))
            # The sources that qwelbind reads, kept for its case.
            raw_src = ctx.out("enc-%s%s-raw-source.txt" % (page, "-exact" if form else ""))
            utf8_src = ctx.out("enc-%s%s-utf8-source.txt" % (page, "-exact" if form else ""))
            for path, opts in ((raw_src, []), (utf8_src, ["--encoding=" + page])):
                if not os.path.exists(path):
                    subprocess.run([spill] + form + opts + [table, path], check=True, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL)
            t1, t2 = ctx.out("enc-bind-raw.tlk"), ctx.out("enc-bind-utf8.tlk")
            out.append(Case("qwelbind --encoding %s" % tag, [bind, utf8_src, t2], [bind, raw_src, t1],
                            remove=[t2, t1], limit=limit, max_rss_mib=24))
    return out
