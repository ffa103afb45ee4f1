#!/usr/bin/env python3
"""Runs two commands in turn, A B A B ..., and prints the medians of their wall time and peak
memory and the median of the ratios A/B pair by pair (pairs keep a ratio sound when the
machine's speed drifts).

    paired.py [--shown] RUNS 'COMMAND A' 'COMMAND B'   commands are split as a shell splits words
    paired.py [--shown] RUNS 'COMMAND A'               A alone

A command's standard output is thrown away; '> FILE' at its end sends it to FILE instead.

With --shown, each command prints on its first line of output the CLOCK_MONOTONIC moment (in
seconds) its window was painted (QuitWhenPainted.h), and the time from its launch to that moment
is compared as well: how long the window took to show, without the program's exit.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(command, shown):
    words = shlex.split(command)
    out = subprocess.PIPE if shown else subprocess.DEVNULL
    if len(words) >= 2 and words[-2] == ">":
        out = open(words[-1], "wb")
        words = words[:-2]
    start = time.clock_gettime(time.CLOCK_MONOTONIC)
    process = subprocess.Popen(words, stdout=out, stderr=subprocess.DEVNULL)
    printed = process.stdout.read() if shown else b""
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.clock_gettime(time.CLOCK_MONOTONIC) - start
    if out not in (subprocess.DEVNULL, subprocess.PIPE):
        out.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % command)
    result = {"wall": wall, "peak": usage.ru_maxrss / 1024.0}  # seconds, MiB
    if shown:
        try:
            result["shown"] = float(printed.split()[0]) - start
        except (IndexError, ValueError):
            sys.exit("no moment of painting printed: %s" % command)
    return result


def main():
    arguments = sys.argv[1:]
    shown = bool(arguments) and arguments[0] == "--shown"
    if shown:
        arguments = arguments[1:]
    if len(arguments) not in (2, 3):
        sys.exit(__doc__)
    runs = int(arguments[0])
    commands = arguments[1:]
    for command in commands:  # one warm-up each
        run(command, shown)
    results = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            results[i].append(run(command, shown))
    measures = ["shown", "wall"] if shown else ["wall"]
    for name, result in zip("AB", results):
        figures = "  ".join("%s %.3f s" % (m, statistics.median(r[m] for r in result)) for m in measures)
        print("%s %s  peak %.1f MiB  (median of %d)" % (name, figures, statistics.median(r["peak"] for r in result), runs))
    if len(commands) == 2:
        for m in measures:
            ratios = [a[m] / b[m] for a, b in zip(*results)]
            print("A/B %s %.2f (median of pairs; min %.2f, max %.2f)" % (
                m, statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
