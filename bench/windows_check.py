#!/usr/bin/env python3
"""The Windows programs under Wine against the Linux build on large tables.

    python3 bench/windows_check.py [--linux build/release] [--windows build/windows] [--entries 1500000]

Runs spill, bind (of that spill), both mixer modes and the lister once with
each build on a table from the team's generator (../shared/tools/gentlk.py,
else bench/gen_table.py), and checks that

  - every output is byte for byte the Linux build's;
  - each program's peak memory under Wine stays within an empty program's
    under Wine plus the Linux peak of the same run plus 1 MiB (the buffers
    bound it on both systems).

Peak memory is the largest resident set of the process (/usr/bin/time's
%M), for the Windows program that of the Wine process that runs it: under
Wine the working set is the process's resident set, the same measure as
for the Linux program. Times are printed but checked nowhere:
under Wine a time is no measure of Windows. The tables are kept in
<windows build>/windows-check-data and reused; exit status 1 on a mismatch.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LAUNCHER = os.path.join(ROOT, "scripts", "wine_run.sh")
SLACK_KIB = 1024


def run(argv, cwd):
    """Exit code, peak resident KiB and seconds of one run."""
    # The peak comes from /usr/bin/time: a child forked from this interpreter
    # would count the interpreter's pages as its own.
    rss_path = os.path.join(cwd, "..", "rss.txt")
    start = time.monotonic()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + argv, cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    with open(rss_path) as f:
        peak_kib = int(f.read().split()[-1])
    return p.returncode, peak_kib, seconds


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def empty_program(windows, work):
    """An empty Windows program, built with the same toolchain, for Wine's own share of the memory."""
    src = os.path.join(work, "empty.cpp")
    exe = os.path.join(work, "empty.exe")
    with open(src, "w") as f:
        f.write("int main() { return 0; }\n")
    subprocess.run(["x86_64-w64-mingw32-g++-posix", "-O2", "-static", src, "-o", exe], check=True)
    os.makedirs(os.path.join(work, "empty"), exist_ok=True)
    return min(run([LAUNCHER, exe], os.path.join(work, "empty"))[1] for _ in range(3))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--linux", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--windows", default=os.path.join(ROOT, "build", "windows"))
    ap.add_argument("--entries", type=int, default=1500000)
    args = ap.parse_args()

    gentlk = os.path.join(ROOT, "..", "shared", "tools", "gentlk.py")
    generator = gentlk if os.path.exists(gentlk) else os.path.join(HERE, "gen_table.py")
    data = os.path.join(args.windows, "windows-check-data")
    os.makedirs(data, exist_ok=True)
    lower = os.path.join(data, "lower-%d.tlk" % args.entries)
    upper = os.path.join(data, "upper-%d.tlk" % args.entries)
    for path, entries, seed in ((lower, args.entries, 1), (upper, args.entries + args.entries // 10, 2)):
        if not os.path.exists(path):
            subprocess.run([sys.executable, generator, "--entries", str(entries), "--seed", str(seed), path],
                           check=True)

    third = args.entries // 3
    # name, program, arguments (files are relative to the run's folder), output
    cases = [
        ("qwelroll list", "qwelroll", [lower, "out.tab"], "out.tab"),
        ("qwelspill", "qwelspill", [lower, "out.txt"], "out.txt"),
        ("qwelbind (of the spill)", "qwelbind", ["in.txt", "out.tlk"], "out.tlk"),
        ("qwelfuse update", "qwelfuse", [lower, upper, "out.tlk"], "out.tlk"),
        ("qwelfuse replace", "qwelfuse", ["-R%d:%d" % (third, third), lower, upper, "out.tlk"], "out.tlk"),
    ]
    failed = False
    with tempfile.TemporaryDirectory(dir=data) as work:
        empty = empty_program(args.windows, work)
        print("empty program under Wine: peak %.1f MiB" % (empty / 1024))
        print("%-26s %9s %9s %9s %8s %8s  %s" % ("run", "Linux MiB", "Wine MiB", "limit MiB", "Linux s", "Wine s",
                                                 "output"))
        spill = None
        for name, prog, argv, output in cases:
            results = {}
            for system, exe in (("linux", os.path.join(args.linux, prog)),
                                ("windows", os.path.join(args.windows, prog + ".exe"))):
                cwd = os.path.join(work, system)
                os.makedirs(cwd, exist_ok=True)
                out = os.path.join(cwd, output)
                if os.path.exists(out):
                    os.remove(out)
                if prog == "qwelbind":
                    shutil.copyfile(spill, os.path.join(cwd, "in.txt"))
                command = [exe] + argv if system == "linux" else [LAUNCHER, exe] + argv
                code, peak, seconds = run(command, cwd)
                results[system] = (code, peak, seconds, digest(out) if os.path.exists(out) else None)
                if prog == "qwelspill" and system == "linux":
                    spill = out
            (lc, lp, ls, ld), (wc, wp, ws, wd) = results["linux"], results["windows"]
            limit = empty + lp + SLACK_KIB
            same = ld is not None and ld == wd and lc == wc == 0
            fits = wp <= limit
            failed |= not (same and fits)
            print("%-26s %9.1f %9.1f %9.1f %8.2f %8.2f  %s%s" % (
                name, lp / 1024, wp / 1024, limit / 1024, ls, ws,
                "same bytes" if same else "DIFFERS (exit %d / %d)" % (lc, wc), "" if fits else ", OVER THE LIMIT"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
