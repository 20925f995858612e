#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the loader costs on the machine at hand, in one table (markdown, on standard output),
# with the date and the machine's processor:
#   - vorn-loader in a window under a virtual X server (Xvfb), the show running (after the setup
#     keys 1 1 1 4), on each way of drawing: the default one, SDL_RENDER_DRIVER=software (the
#     window's surface), SDL's software renderer (--renderer gpu with SDL_RENDER_DRIVER=software)
#     and one of SDL's graphics renderers (--renderer gpu; under
#     Xvfb it runs on Mesa's processor rasteriser). For each: the share of one core over the
#     measuring window, the peak resident memory, the most threads seen, the graphics libraries
#     mapped, the time from the start to the first frame (the median of five starts), and from
#     its frame log the interval between presents (mean, standard deviation, 99th percentile),
#     the longest present, and the frames that were late (not shown before the next frame
#     began, or never taken);
#   - vorn-capture: the speed of a headless run (the setup, then 60 s of the show) without
#     outputs, with the sound and the trace written, with every frame written as a PNG, and
#     with --video.
#   - with a baseline build (a third argument, the build of an earlier commit), each figure below
#     side by side with the baseline's, measured in turn in the same run:
#     - vorn-capture's outputs (none; --wav and --trace; every frame as a PNG; --video), and
#       --video beside a plain ffmpeg encode of the same frames (our share of the run);
#     - the large-window table (bench/window_sizes.py: 960x720, 1920x1440 and 3840x2880 on the
#       window's surface, on SDL_RENDER_DRIVER=software and on SDL's software renderer, during
#       the scroller and during the fades);
#   - the page's processor share in headless Chromium beside an idle page of the same size and
#     the window at that size with its X server (bench/web_cpu.js; needs build-web/vorn.html,
#     from ./web.sh, and the browser tests' drivers in build-web/node), and each way of drawing
#     a picture on a page alone (bench/web_drawing.js: a 2D canvas, its offscreen side, a bitmap
#     renderer, a WebGL texture);
#   - the meter's worst lag behind the sound, idle and under load (bench/driver-sync).
# The machine's load average at the start is given with the date: the frame figures depend on
# how promptly the system wakes the program.
#   bench/run.sh [build-dir] [seconds] [baseline-build-dir]
#                                    (default: build, 20 seconds of the show, no baseline)
# Needs Xvfb, xdotool, python3 and GNU time; the --video row needs ffmpeg.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
baseline=
[[ -n ${3:-} ]] && baseline=$(cd "$3" && pwd)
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

# vorn-capture's speed: the virtual seconds run for each second of the wall clock. With a
# baseline, each run of ours is followed by one of the baseline's, three times: the medians.
capture_row() {
  local label=$1
  shift
  local runs=1
  [[ -n $baseline ]] && runs=3
  local -a cells=()
  local program
  for program in "$capture" ${baseline:+"$baseline/bin/vorn-capture"}; do
    : >"$work/walls"
    for _ in $(seq $runs); do
      rm -rf "$work/out"
      mkdir -p "$work/out"
      local began ended
      began=$(date +%s%N)
      /usr/bin/time -f "%M" -o "$work/time" "$program" --keys "1 1 1 4" --max-seconds 60 "$@" \
        >/dev/null 2>"$work/capture.err" || true
      ended=$(date +%s%N)
      echo "$((ended - began)) $(tail -1 "$work/time")" >>"$work/walls"
    done
    cells+=("$(sort -n "$work/walls" | awk -v n=$runs 'NR == int((n + 1) / 2) {
      w = $1 / 1e9; printf "%.3f | %.0fx | %.1f", w, 60 / w, $2 / 1024 }')")
  done
  echo "| $label | ${cells[0]} |${cells[1]:+ ${cells[1]} |}"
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
window_row "SDL_RENDER_DRIVER=software" SDL_RENDER_DRIVER=software
window_row "SDL's software renderer" SDL_RENDER_DRIVER=software --renderer gpu
window_row "--renderer gpu" --renderer gpu
echo
echo "vorn-capture: the setup, then 60 s of the show (virtual time)."
echo
if [[ -n $baseline ]]; then
  echo "Each figure the median of three runs, ours and the baseline's ($baseline) in turn."
  echo
  echo "| outputs | wall, s | speed (x real time) | peak RSS, MiB | baseline: wall, s | speed | peak RSS, MiB |"
  echo "|---|---|---|---|---|---|---|"
else
  echo "| outputs | wall, s | speed (x real time) | peak RSS, MiB |"
  echo "|---|---|---|---|"
fi
capture_row "none"
capture_row "--wav and --trace" --wav "$work/out/sound.wav" --trace "$work/out/trace.jsonl"
capture_row "--out with every frame" --out "$work/out/run" --frames 0-4206
if command -v ffmpeg >/dev/null; then
  capture_row "--video" --video "$work/out/show.mp4"
fi

# --video beside a plain ffmpeg encode of the same frames and sound: what the run costs beyond
# the encoder's own work is ours (the show, the frames enlarged, the sound, the pipe).
if command -v ffmpeg >/dev/null; then
  "$capture" --keys "1 1 1 4" --max-seconds 60 --video "$work/out/show.mp4" >/dev/null 2>&1 || true
  ffmpeg -v error -y -i "$work/out/show.mp4" -an -f rawvideo -pix_fmt yuv420p "$work/frames.yuv"
  ffmpeg -v error -y -i "$work/out/show.mp4" -vn "$work/sound.wav"
  IFS=, read -r vw vh vrate < <(ffprobe -v error -select_streams v:0 \
    -show_entries stream=width,height,r_frame_rate -of csv=p=0 "$work/out/show.mp4")
  for i in 1 2 3; do
    /usr/bin/time -a -f "%e %U %S" -o "$work/ours" "$capture" --keys "1 1 1 4" --max-seconds 60 \
      --video "$work/out/again.mp4" >/dev/null 2>&1 || true
    /usr/bin/time -a -f "%e %U %S" -o "$work/plain" ffmpeg -v error -y -f rawvideo \
      -pix_fmt yuv420p -s "${vw}x${vh}" -r "$vrate" -i "$work/frames.yuv" -i "$work/sound.wav" \
      -c:v libx264 -preset ultrafast -crf 16 -threads 4 -c:a aac -aac_coder fast -b:a 192k \
      "$work/out/plain.mp4"
  done
  echo
  echo "--video beside ffmpeg alone encoding the same ${vw}x${vh} frames and sound with the same"
  echo "settings, three runs each in turn (medians; the processor time includes ffmpeg's threads):"
  echo
  echo "| run | wall, s | processor, s |"
  echo "|---|---|---|"
  # (GNU time writes a line of its own before the figures when the exit code is not 0, as
  # --max-seconds's 124.)
  ours_wall=$(awk '/^[0-9]/ { print $1 }' "$work/ours" | sort -n | sed -n 2p)
  ours_cpu=$(awk '/^[0-9]/ { print $2 + $3 }' "$work/ours" | sort -n | sed -n 2p)
  plain_wall=$(awk '/^[0-9]/ { print $1 }' "$work/plain" | sort -n | sed -n 2p)
  plain_cpu=$(awk '/^[0-9]/ { print $2 + $3 }' "$work/plain" | sort -n | sed -n 2p)
  echo "| vorn-capture --video | $ours_wall | $ours_cpu |"
  echo "| ffmpeg alone | $plain_wall | $plain_cpu |"
  awk -v o="$ours_cpu" -v p="$plain_cpu" \
    'BEGIN { printf "\nOur share of the --video run: %.0f %% of its processor time.\n", 100 * (o - p) / o }'
fi

# The large windows, ours beside the baseline's.
echo
echo "The large windows (bench/window_sizes.py):"
echo
python3 "$here/window_sizes.py" "$build" ${baseline:+"$baseline"} --runs 2 --seconds 6

# The page beside an idle page of the same size and the window at that size.
page=$here/../build-web/vorn.html
modules=$here/../build-web/node/node_modules
if [[ -f $page && -d $modules/puppeteer-core ]]; then
  echo
  echo "The page in headless Chromium (1175x881), beside an idle page of the same size and the"
  echo "window at 1175x881 with its X server (bench/web_cpu.js, bench/window_sizes.py): % of a core."
  echo
  NODE_PATH=$modules node "$here/web_cpu.js" "$page" 10 3 1175x881 2>/dev/null |
    awk '{ v[$1] = v[$1] " " $3 } END { print "| the page |" v["page"] " |"; print "| an idle page |" v["idle"] " |" }'
  python3 "$here/window_sizes.py" "$build" --runs 3 --seconds 10 --sizes 1175x881 --ways surface |
    awk -F'|' '/^\| 1175x881/ { print "| the window (vorn-loader, Xvfb) |" $4 "|" $5 "|" }'
  echo
  echo "The ways of drawing a 320x200 picture that changes like the scroller's, alone in a page of"
  echo "the same size (bench/web_drawing.js, three runs each in turn): % of a core."
  echo
  NODE_PATH=$modules node "$here/web_drawing.js" 8 3 1175x881 2>/dev/null |
    awk '{ if (!($1 in v)) order[n++] = $1; v[$1] = v[$1] " " $3 }
         END { for (i = 0; i < n; i++) print "| " order[i] " |" v[order[i]] " |" }'
fi

# The meter's lag behind the sound: idle, then with every core busy.
if [[ -x $build/bench/driver-sync ]]; then
  echo
  echo "The meter (bench/driver-sync, 20 s, the sound pulled at the real pace by SDL's disk output),"
  echo "as the machine is, then with six busy loops beside it (each ends by itself after 25 s):"
  echo
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  "$build/bench/driver-sync" --seconds 20 --cpu-seconds 1 | grep -E 'meter|level word'
  loops=()
  for _ in 1 2 3 4 5 6; do
    timeout 25 sh -c 'while :; do :; done' &
    loops+=($!)
  done
  "$build/bench/driver-sync" --seconds 20 --cpu-seconds 1 | grep -E 'meter|level word'
  wait "${loops[@]}" 2>/dev/null || true
fi
