#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the sound costs in the window: vorn-loader under a virtual X server (Xvfb), the setup
# keys typed (the Sound Blaster Pro on the 486), the show left running; the processor time of
# the audio threads (SDL's device thread and the level writer; without a device there are none,
# the window's clock pulls the sound) over a measuring window, as a share of one core. A
# ten-minute run:
#   bench/driver_window.sh [build-dir] [seconds] [SDL audio driver, e.g. dummy, disk, alsa]
set -euo pipefail
build=$(cd "${1:-build-test}" && pwd)
seconds=${2:-20}
audio=${3:-}
loader=$build/bin/vorn-loader
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
[[ -x $loader ]] || { echo "build first: $loader" >&2; exit 1; }

display=
for n in $(seq 141 190); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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

if [[ -n $audio ]]; then export SDL_AUDIODRIVER=$audio; fi
workdir=$(mktemp -d)
(cd "$workdir" && exec "$loader" --exit-at-end) >/dev/null 2>"$workdir/stderr" &
pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name VORN 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "no window" >&2; cat "$workdir/stderr" >&2; exit 1; }
for key in 1 2 1 4; do xdotool key --window "$window" "$key"; sleep 0.3; done
sleep 3

ticks_per_second=$(getconf CLK_TCK)
audio_threads() {
  for task in /proc/$pid/task/*; do
    case $(cat "$task/comm" 2>/dev/null) in
      SDLAudio*|vorn-levels) echo "${task##*/}" ;;
    esac
  done
}
thread_ticks() {
  local sum=0 t
  for t in $(audio_threads); do
    sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/task/$t/stat" 2>/dev/null || echo 0)))
  done
  echo "$sum"
}
names=$(for t in $(audio_threads); do cat "/proc/$pid/task/$t/comm"; done | tr '\n' ' ')
before=$(thread_ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(thread_ticks)
end=$(date +%s.%N)
kill -0 "$pid" 2>/dev/null || { echo "vorn-loader ended early" >&2; exit 1; }
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v a="$start" -v b="$end" -v n="$names" \
  'BEGIN { printf "audio threads (%s): %.2f%% of one core over %.0f s\n", n, 100 * t / hz / (b - a), b - a }'
xdotool key --window "$window" space
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid" && echo "vorn-loader ended with 0" || echo "vorn-loader ended with $?"
pid=
rm -rf "$workdir"
