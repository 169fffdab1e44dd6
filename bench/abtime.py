#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times shell commands taking turns (A B A B ..., or A B C D A B C D ...) and prints medians.

    abtime.py --runs 7 [--warmup 1] [--ratio A/B ...] NAME=COMMAND [NAME=COMMAND ...]

Each round runs every command once, in the order given, so slow drift on a shared machine
touches all of them alike. Each command runs as `sh -c 'exec COMMAND'` with standard output
and standard error sent to /dev/null; a command that exits non-zero stops the run. Printed per
command: the median wall-clock time and the median CPU time (user + system, from wait4).
Printed per --ratio A/B: the ratio of the medians and the median of the per-round ratios, for
wall-clock and for CPU time. --json FILE also writes every sample.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    proc = subprocess.Popen(["sh", "-c", "exec " + command], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("abtime.py: exit status %d from: %s" % (proc.returncode, command))
    return wall, usage.ru_utime + usage.ru_stime


def fmt(seconds):
    if seconds >= 1.0:
        return "%.3f s" % seconds
    return "%.2f ms" % (seconds * 1e3)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--ratio", action="append", default=[])
    p.add_argument("--json")
    p.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    a = p.parse_args()

    names, commands = [], []
    for item in a.commands:
        name, sep, command = item.partition("=")
        if not sep:
            sys.exit("abtime.py: expected NAME=COMMAND, got " + item)
        names.append(name)
        commands.append(command)

    for _ in range(a.warmup):
        for command in commands:
            run_once(command)
    wall = {n: [] for n in names}
    cpu = {n: [] for n in names}
    for _ in range(a.runs):
        for name, command in zip(names, commands):
            w, c = run_once(command)
            wall[name].append(w)
            cpu[name].append(c)

    width = max(len(n) for n in names)
    print("%-*s  %12s  %12s   (median of %d, order %s)"
          % (width, "command", "wall", "cpu", a.runs, " ".join(names)))
    for name in names:
        print("%-*s  %12s  %12s" % (width, name, fmt(statistics.median(wall[name])),
                                    fmt(statistics.median(cpu[name]))))
    ratios = {}
    for wanted in a.ratio:
        x, _, y = wanted.partition("/")
        row = {}
        for kind, samples in (("wall", wall), ("cpu", cpu)):
            of_medians = statistics.median(samples[x]) / statistics.median(samples[y])
            per_round = statistics.median(i / j for i, j in zip(samples[x], samples[y]))
            row[kind] = (of_medians, per_round)
        ratios[wanted] = row
        print("ratio %s: wall %.2f (per-round median %.2f), cpu %.2f (per-round median %.2f)"
              % (wanted, row["wall"][0], row["wall"][1], row["cpu"][0], row["cpu"][1]))
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"commands": dict(zip(names, commands)), "wall": wall, "cpu": cpu,
                       "ratios": ratios}, f, indent=1)


if __name__ == "__main__":
    main()
