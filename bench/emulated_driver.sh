#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What a driver of the period costs on the emulated PC, beside our native driver, in one run:
#   - vorn-loader in a window under a virtual X server (Xvfb), the show running at speed 60
#     (after the setup keys 1 1 1 4), its sound pulled by SDL's disk output at the real pace on
#     a thread of its own (into /dev/null): the process's share of one core over the measuring
#     window, with our native driver (the build's data files) and with the Sound Blaster direct
#     test driver (tests/pc/drivers/sb_direct: IRQ0 at 16.7 kHz, one DAC byte each);
#   - vorn-capture, headless: a show of 60 s with each, and with the other test drivers (DMA on
#     the Pro's IRQ, pulses and square waves on the speaker), its sound written; the show's
#     seconds per second of wall time (the median of three runs).
# With a third argument, the native rows are measured in the same run with that build too (the
# build before a change: its vorn-loader and vorn-capture, and their data files).
#   bench/emulated_driver.sh [build-dir] [seconds] [other-build-dir]
#                                                     (default: build-test, 20 seconds, none)
set -euo pipefail
build=$(cd "${1:-build-test}" && pwd)
seconds=${2:-20}
other=${3:+$(cd "$3" && pwd)}
loader=$build/bin/vorn-loader
capture=$build/bin/vorn-capture
drivers=$build/tests/pc/drivers
sb_direct=$drivers/sb_direct/data
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
[[ -x $loader && -x $capture && -f $sb_direct/VORN2_2.dat ]] ||
  { echo "build the tests first: $loader, $capture, $sb_direct" >&2; exit 1; }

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

exec 3< <(Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp -noreset 4>&1 >/dev/null 2>&1 & echo "pid $!")
read -r _ xvfb <&3
read -r number <&3
export DISPLAY=:$number
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The share of one core that the show of vorn-loader (with these arguments) takes.
window_share() {
  (cd "$build/bin" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null exec "$loader" "$@" \
    2>/dev/null) &
  pid=$!
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^VORN$' 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "no window appeared" >&2; exit 1; }
  xdotool windowfocus "$window" 2>/dev/null || true
  for key in 1 1 1 4; do
    xdotool key --delay 100 "$key"
    sleep 0.3
  done
  sleep 3
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

# How many times real time a headless show of 60 s runs (the median of three), with these setup
# keys and arguments.
headless_speed() {
  local keys=$1
  shift
  local runs=()
  for _ in 1 2 3; do
    local start end virtual
    start=$(date +%s.%N)
    "$capture" "$@" --keys "$keys @60s Space" --out "$work/out" --wav "$work/sound.wav" >/dev/null
    end=$(date +%s.%N)
    virtual=$(sed -n 's/.*"virtual_seconds": *\([0-9.]*\).*/\1/p' "$work/out/summary.json")
    runs+=("$(awk -v v="$virtual" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", v / (b - a) }')")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}

echo "| driver | window, speed 60: share of one core | headless: times real time |"
echo "| --- | --- | --- |"
echo "| native (libxmp) | $(window_share)% | $(headless_speed "1 1 1 4")x |"
if [[ -n $other ]]; then
  loader=$other/bin/vorn-loader
  capture=$other/bin/vorn-capture
  echo "| native (libxmp), $(basename "$other") | $(window_share)% | $(headless_speed "1 1 1 4")x |"
  loader=$build/bin/vorn-loader
  capture=$build/bin/vorn-capture
fi
echo "| sb_direct (IRQ0 at 16.7 kHz) | $(window_share --data-dir "$sb_direct")% | $(headless_speed "1 1 1 4" --dir "$sb_direct")x |"
echo "| sbpro_dma (stereo DMA, IRQ 5) | | $(headless_speed "2 1 1 4" --dir "$drivers/sbpro_dma/data")x |"
echo "| speaker_pwm (IRQ0 at 16.7 kHz) | | $(headless_speed "3 4" --dir "$drivers/speaker_pwm/data")x |"
echo "| speaker_square (channel 2) | | $(headless_speed "3 4" --dir "$drivers/speaker_square/data")x |"
