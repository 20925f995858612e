#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Figures of a vorn-loader frame log (--frame-log FILE).

Each line of the log is a frame the window took: its number, when its present began and when
it was done (nanoseconds of the program's clock), and whether anything was drawn. Frame n begins
at n x 359200 / 25175000 s.

  frame_log.py LOG [--from SECONDS] [--to SECONDS] [--first-frame LAUNCH_NS]

prints, over the frames taken between --from and --to seconds: how many, the interval between
the presents' beginnings (mean, standard deviation, 99th percentile, largest), how long after
its frame's start each present began and how long it took (mean, largest), and the frames that
were late: not done before the next frame began, or never taken (a frame number left out). With
--first-frame (the CLOCK_MONOTONIC nanoseconds at which the program was started), also the time
from the start to the first frame drawn (to the end of its present).
"""
import argparse
import statistics
import sys

FRAME_NUMERATOR = 359_200 * 1_000_000_000
FRAME_DENOMINATOR = 25_175_000


def frame_start(n):
    return n * FRAME_NUMERATOR // FRAME_DENOMINATOR


def read(path):
    origin = None
    frames = []
    with open(path) as log:
        for line in log:
            if line.startswith("#"):
                if "CLOCK_MONOTONIC" in line:
                    origin = int(line.split("CLOCK_MONOTONIC")[1].split()[0])
                continue
            fields = line.split()
            if len(fields) == 4:
                frames.append(tuple(int(f) for f in fields))
    return origin, frames


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def figures(path, start_s=0.0, end_s=None, launched_ns=None):
    origin, frames = read(path)
    result = {"frames": 0}
    if launched_ns is not None and origin is not None:
        drawn = [f for f in frames if f[3] == 1]
        if drawn:
            result["first_frame_ms"] = (origin + drawn[0][2] - launched_ns) / 1e6
    chosen = [f for f in frames if f[1] >= start_s * 1e9 and (end_s is None or f[1] < end_s * 1e9)]
    if len(chosen) < 2:
        return result
    began = [f[1] for f in chosen]
    intervals = [(b - a) / 1e6 for a, b in zip(began, began[1:])]
    waited = [(f[1] - frame_start(f[0])) / 1e6 for f in chosen]
    took = [(f[2] - f[1]) / 1e6 for f in chosen]
    late = sum(1 for f in chosen if f[2] > frame_start(f[0] + 1))
    numbers = [f[0] for f in chosen]
    missing = sum(b - a - 1 for a, b in zip(numbers, numbers[1:]) if b > a + 1)
    repeated = sum(1 for a, b in zip(numbers, numbers[1:]) if b <= a)
    result.update(
        frames=len(chosen),
        drawn=sum(f[3] for f in chosen),
        mean_ms=statistics.mean(intervals),
        sd_ms=statistics.pstdev(intervals),
        p99_ms=percentile(intervals, 99),
        max_ms=max(intervals),
        waited_mean_ms=statistics.mean(waited),
        waited_max_ms=max(waited),
        took_mean_ms=statistics.mean(took),
        took_max_ms=max(took),
        late=late + missing,
        missing=missing,
        repeated=repeated,
    )
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("log")
    parser.add_argument("--from", dest="start", type=float, default=0.0)
    parser.add_argument("--to", dest="end", type=float, default=None)
    parser.add_argument("--first-frame", type=int, default=None)
    args = parser.parse_args()
    r = figures(args.log, args.start, args.end, args.first_frame)
    if "first_frame_ms" in r:
        print(f"first frame: {r['first_frame_ms']:.1f} ms after the start")
    if r["frames"] < 2:
        print("too few frames")
        return 1
    print(f"{r['frames']} frames ({r['drawn']} drawn); interval mean {r['mean_ms']:.3f} ms, "
          f"sd {r['sd_ms']:.3f} ms, p99 {r['p99_ms']:.3f} ms, largest {r['max_ms']:.3f} ms; "
          f"began {r['waited_mean_ms']:.3f} ms after the frame's start on average "
          f"({r['waited_max_ms']:.3f} ms at most), took {r['took_mean_ms']:.3f} ms "
          f"({r['took_max_ms']:.3f} ms at most); {r['late']} late ({r['missing']} not taken), "
          f"{r['repeated']} out of order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
