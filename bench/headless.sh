#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What a headless run costs: wall time, CPU time and peak memory of vorn-capture running the whole
# program (setup, a 10-second show, the end screen), measured with /usr/bin/time over 5 runs.
#   bench/headless.sh [build-dir]
set -euo pipefail
build=${1:-build-test}
capture=$build/bin/vorn-capture
keys=${VORN_BENCH_KEYS:-"1 1 1 4 @10s Space"}
[[ -x $capture ]] || { echo "build first: $capture is missing" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

for i in 1 2 3 4 5; do
  /usr/bin/time -f "%e %U %S %M" -o /tmp/vorn-bench-$$ "$capture" --keys "$keys" >/dev/null || true
  cat /tmp/vorn-bench-$$
done | awk '{ wall += $1; cpu += $2 + $3; if ($4 > rss) rss = $4; n++ }
  END { printf "headless run: %.3f s wall, %.3f s CPU (mean of %d), peak RSS %.1f MB\n",
        wall / n, cpu / n, n, rss / 1024 }'
rm -f /tmp/vorn-bench-$$
