#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the loader costs on the machine at hand, in one table (markdown, on standard output),
# with the date and the machine's processor:
#   - vorn-loader in a window under a virtual X server (Xvfb), the show running (after the setup
#     keys 1 1 1 4), on each way of drawing: the default one, SDL's software renderer
#     (SDL_RENDER_DRIVER=software) and one of SDL's graphics renderers (--renderer gpu; under
#     Xvfb it runs on Mesa's processor rasteriser). For each: the share of one core over the
#     measuring window, the peak resident memory, the most threads seen, the graphics libraries
#     mapped, the time from the start to the first frame (the median of five starts), and from
#     its frame log the interval between presents (mean, standard deviation, 99th percentile),
#     the longest present, and the frames that were late (not shown before the next frame
#     began, or never taken);
#   - vorn-capture: the speed of a headless run (the setup, then 60 s of the show) without
#     outputs, with the sound and the trace written, with every frame written as a PNG, and
#     with --video.
# The machine's load average at the start is given with the date: the frame figures depend on
# how promptly the system wakes the program.
#   bench/run.sh [build-dir] [seconds]      (default: build, 20 seconds of the show)
# Needs Xvfb, xdotool, python3 and GNU time; the --video row needs ffmpeg.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
loader=$build/bin/vorn-loader
capture=$build/bin/vorn-capture
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool python3)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
[[ -x $loader && -x $capture ]] || { echo "build first: $loader and $capture" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual X server of its own: it picks a free display number and says it on a pipe.
exec 3< <(Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp -noreset 4>&1 >/dev/null 2>&1 & echo "pid $!")
read -r _ xvfb <&3
read -r number <&3
export DISPLAY=:$number
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Starts vorn-loader in the background with the environment and arguments given (after the
# log's name), its frame log in $work/$1.log; the monotonic time of the start in $work/$1.start.
start_loader() {
  local name=$1
  shift
  local -a env=(VORN_BENCH=1)
  while [[ $# -gt 0 && $1 == *=* ]]; do env+=("$1"); shift; done
  (cd "$build/bin" && exec env "${env[@]}" python3 -c '
import os, sys, time
with open(sys.argv[1], "w") as f:
    f.write(str(time.monotonic_ns()))
os.execv(sys.argv[2], sys.argv[2:])' "$work/$name.start" "$loader" --frame-log "$work/$name.log" "$@" \
    >/dev/null 2>"$work/$name.err") &
  pid=$!
}

stop_loader() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

wait_window() {
  for _ in $(seq 100); do
    xdotool search --name '^VORN$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "no window appeared" >&2
  cat "$work"/*.err >&2
  return 1
}

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The median time to the first frame over five starts.
first_frame() {
  for i in 1 2 3 4 5; do
    start_loader "first$i" "$@"
    for _ in $(seq 100); do
      [[ -s $work/first$i.log ]] && grep -q ' 1$' "$work/first$i.log" 2>/dev/null && break
      sleep 0.05
    done
    sleep 0.2
    stop_loader
    python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import frame_log
r = frame_log.figures(sys.argv[2], launched_ns=int(sys.argv[3]))
print(r.get("first_frame_ms", float("nan")))' "$here" "$work/first$i.log" "$(cat "$work/first$i.start")"
  done | sort -n | sed -n 3p
}

# One way of drawing: the show for $seconds seconds. Prints a table row.
window_row() {
  local label=$1
  shift
  local first
  first=$(first_frame "$@")
  start_loader show "$@"
  wait_window
  sleep 1
  for key in 1 1 1 4; do
    xdotool key --delay 100 "$key"
    sleep 0.3
  done
  sleep 3
  local began before after threads=0 n
  began=$(python3 -c 'import time; print(time.monotonic_ns())')
  before=$(cpu_ticks "$pid")
  for _ in $(seq "$seconds"); do
    sleep 1
    n=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    ((n > threads)) && threads=$n
  done
  after=$(cpu_ticks "$pid")
  local rss libraries
  rss=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  libraries=$(grep -oE '[^/ ]*(libLLVM|_dri|libGL|libEGL|libgallium|libvulkan)[^/ ]*$' \
    "/proc/$pid/maps" | sort -u | tr '\n' ' ' || true)
  stop_loader
  local cpu
  cpu=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%.2f", 100 * t / hz / s }')
  python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import frame_log
origin, _ = frame_log.read(sys.argv[2])
start = (int(sys.argv[3]) - origin) / 1e9
r = frame_log.figures(sys.argv[2], start, start + float(sys.argv[4]))
label, cpu, rss, threads, libraries, first = sys.argv[5:11]
cells = [label, cpu, rss, threads, libraries.strip() or "none", "%.1f" % float(first)]
if r["frames"] < 2:
    cells += ["no frames logged", "", "", "", ""]
else:
    cells += ["%.3f" % r["mean_ms"], "%.3f" % r["sd_ms"], "%.3f" % r["p99_ms"],
              "%.2f" % r["took_max_ms"], "%d of %d" % (r["late"], r["frames"])]
print("| " + " | ".join(cells) + " |")
' "$here" "$work/show.log" "$began" "$seconds" "$label" "$cpu" "$rss" "$threads" "$libraries" "$first"
}

# vorn-capture's speed: the virtual seconds run for each second of the wall clock.
capture_row() {
  local label=$1
  shift
  rm -rf "$work/out"
  mkdir -p "$work/out"
  local began ended
  began=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time" "$capture" --keys "1 1 1 4" --max-seconds 60 "$@" \
    >/dev/null 2>"$work/capture.err" || true
  ended=$(date +%s%N)
  awk -v ns=$((ended - began)) -v m="$(tail -1 "$work/time")" -v l="$label" \
    'BEGIN { w = ns / 1e9; printf "| %s | %.3f | %.0fx | %.1f |\n", l, w, 60 / w, m / 1024 }'
}

cpu_name=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "## $(date -u +%Y-%m-%d), $cpu_name ($(nproc) cores), $(uname -r), load average $load"
echo
echo "vorn-loader under Xvfb (1280x1024x24, no graphics processor), the show after the setup keys"
sound="SDL's default device"
[[ -n ${SDL_AUDIODRIVER:-} ]] && sound="SDL_AUDIODRIVER=$SDL_AUDIODRIVER"
echo "1 1 1 4, ${seconds} s measured; sound: $sound."
echo
echo "| way of drawing | CPU, % of a core | peak RSS, MiB | threads | graphics libraries mapped | first frame, ms | interval mean, ms | sd, ms | p99, ms | longest present, ms | late frames |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
window_row "default (auto)"
window_row "SDL's software renderer" SDL_RENDER_DRIVER=software
window_row "--renderer gpu" --renderer gpu
echo
echo "vorn-capture: the setup, then 60 s of the show (virtual time)."
echo
echo "| outputs | wall, s | speed (x real time) | peak RSS, MiB |"
echo "|---|---|---|---|"
capture_row "none"
capture_row "--wav and --trace" --wav "$work/out/sound.wav" --trace "$work/out/trace.jsonl"
capture_row "--out with every frame" --out "$work/out/run" --frames 0-4206
if command -v ffmpeg >/dev/null; then
  capture_row "--video" --video "$work/out/show.mp4"
fi
