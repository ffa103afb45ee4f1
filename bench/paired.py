#!/usr/bin/env python3
"""Runs two commands in turn, A B A B ..., and prints the medians of their wall time and peak
memory and the median of the ratios A/B pair by pair (pairs keep a ratio sound when the
machine's speed drifts).

    paired.py RUNS 'COMMAND A' 'COMMAND B'      commands are split as a shell splits words
    paired.py RUNS 'COMMAND A'                  A alone

A command's standard output is thrown away; '> FILE' at its end sends it to FILE instead.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(command):
    words = shlex.split(command)
    out = subprocess.DEVNULL
    if len(words) >= 2 and words[-2] == ">":
        out = open(words[-1], "wb")
        words = words[:-2]
    start = time.perf_counter()
    process = subprocess.Popen(words, stdout=out, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if out is not subprocess.DEVNULL:
        out.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % command)
    return wall, usage.ru_maxrss / 1024.0  # seconds, MiB


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    commands = sys.argv[2:]
    for command in commands:  # one warm-up each
        run(command)
    results = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            results[i].append(run(command))
    for name, result in zip("AB", results):
        print("%s wall %.3f s  peak %.1f MiB  (median of %d)" % (
            name, statistics.median(w for w, _ in result), statistics.median(p for _, p in result), runs))
    if len(commands) == 2:
        ratios = [a[0] / b[0] for a, b in zip(*results)]
        print("A/B wall %.2f (median of pairs; min %.2f, max %.2f)" % (
            statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
