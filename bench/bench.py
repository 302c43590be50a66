#!/usr/bin/env python3
"""Times the programs on large generated tables against `cp --reflink=never` of the same input.

    python3 bench/bench.py [--build build/release] [--entries 1500000] [--runs 5] [--only NAME ...]
                           [--generator PATH]

Each case runs the baseline and the program alternately, --runs times each,
with the page cache warm, and prints the median times, their ratio and the
program's peak resident memory (the largest of its runs). Inputs come from the
team's shared generator (../shared/tools/gentlk.py) when it is there, from
bench/gen_table.py otherwise (--generator chooses); they are kept in
<build>/bench-data, named after the generator, and reused. Cases come from the *_bench.py modules
beside this script: each defines cases(ctx), a list of Case.
"""

import argparse
import glob
import os
import resource
import runpy
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Case:
    """One measurement: `argv` (the program) against `baseline` (usually a copy of its input).

    `remove` lists files deleted before every run (outputs, so that no overwrite
    question is asked); `limit` is the largest acceptable ratio and `max_rss_mib`
    the largest acceptable peak, both printed beside the figures."""

    def __init__(self, name, argv, baseline, remove=(), limit=1.0, max_rss_mib=16, ok_codes=(0,)):
        self.name, self.argv, self.baseline = name, argv, baseline
        self.remove, self.limit, self.max_rss_mib, self.ok_codes = list(remove), limit, max_rss_mib, ok_codes


class Context:
    def __init__(self, build, data, entries, generator):
        self.build, self.data, self.entries, self.generator = build, data, entries, generator
        self.tag = os.path.splitext(os.path.basename(generator))[0]

    def exe(self, name):
        path = os.path.join(self.build, name)
        return path if os.path.exists(path) else None

    def table(self, seed=1):
        """A generated talk table of ctx.entries entries (made once)."""
        return self._generated("%s-table-%d-%d.tlk" % (self.tag, self.entries, seed), ["--seed", str(seed)])

    def source(self, seed=1):
        """The source text of the same table."""
        return self._generated("%s-source-%d-%d.txt" % (self.tag, self.entries, seed), ["--seed", str(seed), "--source"])

    def out(self, name):
        return os.path.join(self.data, name)

    def against_copy(self, name, program, make_input, output, limit, max_rss_mib=16):
        """The case `program INPUT OUTPUT` against a copy of INPUT, made by make_input() (only when
        the program is built: otherwise no case and no input)."""
        exe = self.exe(program)
        if not exe:
            return []
        source, out = make_input(), self.out(output)
        copy = self.out("copy" + os.path.splitext(source)[1])
        return [Case(name, [exe, source, out], ["cp", "--reflink=never", source, copy],
                     remove=[out, copy], limit=limit, max_rss_mib=max_rss_mib)]

    def _generated(self, name, opts):
        path = os.path.join(self.data, name)
        if not os.path.exists(path):
            print("generating %s ..." % name, flush=True)
            subprocess.run([sys.executable, self.generator, "--entries", str(self.entries)]
                           + opts + [path + ".part"], check=True)
            os.rename(path + ".part", path)
        return path


def timed(argv, remove, ok_codes):
    for f in remove:
        if os.path.exists(f):
            os.remove(f)
    # The peak memory comes from /usr/bin/time: a child forked from this
    # interpreter would count the interpreter's pages as its own.
    rss_path = os.path.join(os.path.dirname(remove[0]) if remove else "/tmp", "bench-rss.txt")
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + argv, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if p.returncode not in ok_codes:
        raise SystemExit("%s ended with %d: %s" % (" ".join(argv), p.returncode, p.stderr.decode(errors="replace")))
    with open(rss_path) as f:
        peak_kib = int(f.read().split()[-1])
    return elapsed, peak_kib / 1024.0


def measure(case, runs):
    base, prog, peak = [], [], 0.0
    timed(case.baseline, case.remove, (0,))  # warm the page cache
    timed(case.argv, case.remove, case.ok_codes)
    for _ in range(runs):
        base.append(timed(case.baseline, case.remove, (0,))[0])
        t, rss = timed(case.argv, case.remove, case.ok_codes)
        prog.append(t)
        peak = max(peak, rss)
    for f in case.remove:
        if os.path.exists(f):
            os.remove(f)
    b, p = statistics.median(base), statistics.median(prog)
    ratio = p / b
    verdict = "ok" if ratio <= case.limit and peak < case.max_rss_mib else "OVER"
    print("%-28s baseline %7.3fs  program %7.3fs  ratio %5.2f (limit %.2f)  peak %6.1f MiB (limit %d)  %s"
          % (case.name, b, p, ratio, case.limit, peak, case.max_rss_mib, verdict), flush=True)
    return verdict == "ok"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--entries", type=int, default=1500000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", nargs="*", default=[])
    shared = os.path.join(HERE, "..", "..", "shared", "tools", "gentlk.py")
    ap.add_argument("--generator", default=shared if os.path.exists(shared) else os.path.join(HERE, "gen_table.py"))
    a = ap.parse_args()
    if not os.path.exists("/usr/bin/time"):
        raise SystemExit("bench needs /usr/bin/time (apt-get install time)")
    build = os.path.abspath(a.build)
    data = os.path.join(build, "bench-data")
    os.makedirs(data, exist_ok=True)
    ctx = Context(build, data, a.entries, os.path.abspath(a.generator))
    cases = []
    for path in sorted(glob.glob(os.path.join(HERE, "*_bench.py"))):
        cases += runpy.run_path(path)["cases"](ctx, Case)
    if a.only:
        cases = [c for c in cases if any(o in c.name for o in a.only)]
    print("%d entries from %s, %d runs each, medians; baseline: cp --reflink=never of the input"
          % (a.entries, os.path.basename(a.generator), a.runs))
    good = all([measure(c, a.runs) for c in cases])
    sys.exit(0 if good else 1)


if __name__ == "__main__":
    main()
