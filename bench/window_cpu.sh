#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the window costs, in share of one processor core, under a virtual X server (Xvfb):
#   - the still picture (bench/window-still: the artwork standing while the program waits for a
#     key once per retrace), which should stay at or below 1%;
#   - the first setup screen of vorn-loader (text mode waiting for a key, cursor blinking);
#   - the running show of vorn-loader (after the setup keys 1 1 1 4).
# Each figure is the process's user + system time (all its threads, from /proc/PID/stat) over
# a 20-second window that starts 3 seconds after the phase begins.
#   bench/window_cpu.sh [build-dir] [seconds]
# Under Xvfb no graphics processor is present, so the window is drawn on the processor (only
# where the picture changed): the moving phases cost more here than on a desktop with a
# graphics driver.
set -euo pipefail
build=$(cd "${1:-build-test}" && pwd)
seconds=${2:-20}
loader=$build/bin/vorn-loader
still=$build/bench/window-still
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
[[ -x $loader && -x $still ]] || { echo "build first: $loader and $still" >&2; exit 1; }

display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The share of one core that process $1 takes over the next $seconds seconds.
measure() {
  local before after
  before=$(cpu_ticks "$1")
  sleep "$seconds"
  after=$(cpu_ticks "$1")
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

wait_window() {
  for _ in $(seq 100); do xdotool search --name '^VORN$' >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "no window appeared" >&2
  return 1
}

"$still" $((seconds + 10)) 2>/dev/null &
pid=$!
wait_window
sleep 3
echo "still picture:      $(measure $pid)% of one core over ${seconds} s (window-still)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

(cd "$build/bin" && exec "$loader" 2>/dev/null) &
pid=$!
wait_window
sleep 3
echo "setup screen:       $(measure $pid)% of one core over ${seconds} s (vorn-loader, first menu)"
window=$(xdotool search --name '^VORN$' | head -1)
xdotool windowfocus "$window" 2>/dev/null || true
for key in 1 1 1 4; do
  xdotool key --delay 100 "$key"
  sleep 0.3
done
sleep 3
echo "show:               $(measure $pid)% of one core over ${seconds} s (vorn-loader, after 1 1 1 4)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
