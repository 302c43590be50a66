#!/usr/bin/env python3
"""The Windows programs under Wine against the Linux build on large tables.

    python3 bench/windows_check.py [--linux build/release] [--windows build/windows] [--entries 1500000]

Runs spill, bind (of that spill), both mixer modes and the lister once with
each build on a table from the team's generator (../shared/tools/gentlk.py,
else bench/gen_table.py), and checks that

  - every output is byte for byte the Linux build's;
  - each program's peak memory under Wine stays within an empty program's
    under Wine plus the Linux peak of the same run plus 1 MiB (the buffers
    bound it on both systems). The empty program starts as many threads as
    the program does beside its main one (the background writes, read-ahead
    and jobs; their counts stand in the cases below): Wine gives each thread
    about 1 MiB of its own (an empty program 7.0 MiB, with four idle threads
    11.1 MiB, with eight 14.6 MiB, whatever their stack size), where Linux
    and Windows give a few pages.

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


EMPTY_PROGRAM = r"""
#include <windows.h>
#include <cstdlib>
// Starts argv[1] threads that wait a moment, all alive at once.
static DWORD WINAPI Idle(LPVOID) { Sleep(200); return 0; }
int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 0;
  HANDLE threads[64];
  for (int k = 0; k < n && k < 64; ++k) threads[k] = CreateThread(nullptr, 0, Idle, nullptr, 0, nullptr);
  if (n > 0) WaitForMultipleObjects(n < 64 ? n : 64, threads, TRUE, INFINITE);
  return 0;
}
"""


def empty_program(work):
    """An empty Windows program, built with the same toolchain, for Wine's own share of the memory:
    a function of the count of threads it starts beside its main one."""
    src = os.path.join(work, "empty.cpp")
    exe = os.path.join(work, "empty.exe")
    with open(src, "w") as f:
        f.write(EMPTY_PROGRAM)
    subprocess.run(["x86_64-w64-mingw32-g++-posix", "-O2", "-static", src, "-o", exe], check=True)
    cwd = os.path.join(work, "empty")
    os.makedirs(cwd, exist_ok=True)
    peaks = {}

    def peak(threads):
        if threads not in peaks:
            peaks[threads] = min(run([LAUNCHER, exe, str(threads)], cwd)[1] for _ in range(3))
        return peaks[threads]
    return peak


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
    # name, program, arguments (files are relative to the run's folder), output, and the threads
    # the program starts beside its main one on these tables, as `strace -f -e trace=clone,clone3`
    # counts them for the Linux build (qwelroll: its writer and four listing jobs).
    cases = [
        ("qwelroll list", "qwelroll", [lower, "out.tab"], "out.tab", 5),
        ("qwelspill", "qwelspill", [lower, "out.txt"], "out.txt", 3),
        ("qwelbind (of the spill)", "qwelbind", ["in.txt", "out.tlk"], "out.tlk", 4),
        ("qwelfuse update", "qwelfuse", [lower, upper, "out.tlk"], "out.tlk", 5),
        ("qwelfuse replace", "qwelfuse", ["-R%d:%d" % (third, third), lower, upper, "out.tlk"], "out.tlk", 6),
    ]
    failed = False
    with tempfile.TemporaryDirectory(dir=data) as work:
        empty = empty_program(work)
        print("empty program under Wine: peak %.1f MiB, %.1f MiB with 4 threads" % (empty(0) / 1024, empty(4) / 1024))
        print("%-26s %9s %9s %9s %8s %8s  %s" % ("run", "Linux MiB", "Wine MiB", "limit MiB", "Linux s", "Wine s",
                                                 "output"))
        spill = None
        for name, prog, argv, output, threads in cases:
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
            limit = empty(threads) + lp + SLACK_KIB
            same = ld is not None and ld == wd and lc == wc == 0
            fits = wp <= limit
            failed |= not (same and fits)
            print("%-26s %9.1f %9.1f %9.1f %8.2f %8.2f  %s%s" % (
                name, lp / 1024, wp / 1024, limit / 1024, ls, ws,
                "same bytes" if same else "DIFFERS (exit %d / %d)" % (lc, wc), "" if fits else ", OVER THE LIMIT"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
