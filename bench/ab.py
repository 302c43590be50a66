#!/usr/bin/env python3
"""Times commands side by side: each round runs every command once, in turn, and the
medians of the rounds are printed. For comparing two builds, or a program against `cp`,
on a noisy machine, where runs made one after the other drift apart.

    python3 bench/ab.py ROUNDS cmdA ARGS... -- cmdB ARGS... [-- cmdC ARGS...]

One extra round comes first and is not counted (it warms the page cache). Commands run
with standard input and output on /dev/null; a command such as `rm -f out` between two
others removes an output before the next round.
"""

import statistics
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    rounds = int(sys.argv[1])
    cmds, cur = [], []
    for a in sys.argv[2:]:
        if a == "--":
            cmds.append(cur)
            cur = []
        else:
            cur.append(a)
    cmds.append(cur)
    times = [[] for _ in cmds]
    for r in range(rounds + 1):
        for k, c in enumerate(cmds):
            start = time.perf_counter()
            subprocess.run(c, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if r:
                times[k].append(time.perf_counter() - start)
    for k, c in enumerate(cmds):
        print("%-60s median %.4f  min %.4f" % (" ".join(c)[:60], statistics.median(times[k]), min(times[k])))


if __name__ == "__main__":
    main()
