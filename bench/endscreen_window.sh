#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The end screen's fade (1920 ms) and colour cycle (6350 ms) as the window shows them, over 5
# runs; fails when any run is off by more than 2 %. Uses a virtual X display (xvfb-run) when no
# display is set.
#   bench/endscreen_window.sh [build-dir]
set -euo pipefail
build=${1:-build-test}
timing=$build/bench/endscreen-timing
[[ -x $timing ]] || { echo "build first: $timing is missing" >&2; exit 1; }
runner=()
if [[ -z ${DISPLAY:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "needs a display or xvfb-run (apt-get install xvfb)" >&2; exit 1; }
  runner=(xvfb-run -a -s "-screen 0 1024x768x24")
fi
trace=$(mktemp /tmp/vorn-endscreen-XXXXXX.jsonl)
trap 'rm -f "$trace"' EXIT
status=0
for i in 1 2 3 4 5; do
  echo "run $i"
  SDL_AUDIODRIVER=dummy "${runner[@]}" "$timing" "$trace" || status=1
done
exit $status
