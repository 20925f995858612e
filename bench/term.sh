#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What vorn-term costs, in a tmux pane of 160x50 cells with 24-bit colour: the bytes written to
# the terminal per retrace, the share of one processor core (all threads: the program's, chafa's
# and the sound's), and the frames written out late (after the next retrace had begun), for the
# graphics part (the picture show) and the text part (setup menus and end screen) of one whole
# run: the setup keys 1 1 1 4, the show for SECONDS seconds, a key, the end screen.
# The figures come from vorn-term's own --stats; the bytes are checked against what tmux reads
# from the pane (pipe-pane).
#   bench/term.sh [build-dir] [seconds] [columns]x[rows] [colourterm]
set -euo pipefail
build=$(cd "${1:-build-test}" && pwd)
seconds=${2:-20}
size=${3:-160x50}
colourterm=${4:-truecolor}
term=$build/bin/vorn-term
command -v tmux >/dev/null || { echo "needs tmux (apt-get install tmux)" >&2; exit 1; }
[[ -x $term ]] || { echo "build first: $term" >&2; exit 1; }

work=$(mktemp -d)
socket=$work/tmux.sock
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/run.sh" <<SCRIPT
cd '$build/bin'
env COLORTERM=$colourterm ./vorn-term --stats '$work/stats.json'
echo \$? > '$work/rc'
sleep 600
SCRIPT
tmux -S "$socket" -f /dev/null new-session -d -x "${size%x*}" -y "${size#*x}" "sh '$work/run.sh'"
tmux -S "$socket" pipe-pane -O -t 0 "wc -c > '$work/piped'"

screen() { tmux -S "$socket" capture-pane -p -t 0; }
wait_for() {
  for _ in $(seq 200); do screen | grep -q "$1" && return 0; sleep 0.05; done
  echo "never showed: $1" >&2
  exit 1
}
for answer in 1 1 1 4; do
  wait_for 'Select:'
  tmux -S "$socket" send-keys -t 0 "$answer"
  sleep 0.3
done
sleep "$seconds"
tmux -S "$socket" send-keys -t 0 Space
for _ in $(seq 300); do [[ -s $work/rc ]] && break; sleep 0.1; done
[[ -s $work/rc ]] || { echo "vorn-term did not end" >&2; exit 1; }
tmux -S "$socket" pipe-pane -t 0
sleep 0.3

echo "vorn-term in tmux at $size cells, COLORTERM=$colourterm, exit code $(cat "$work/rc")"
awk -v piped="$(cat "$work/piped" 2>/dev/null || echo 0)" '
  function field(part, name,   m) {
    if (match($0, "\"" part "\":\\{[^}]*\"" name "\":[-0-9.]+")) {
      m = substr($0, RSTART, RLENGTH); sub(/.*:/, "", m); return m + 0
    }
    return 0
  }
  {
    for (i = 1; i <= 2; ++i) {
      part = i == 1 ? "graphics" : "text"
      s = field(part, "seconds"); retraces = s * 25175000 / 359200
      printf "%-8s %6.2f s: %7.0f bytes per retrace, %5.2f%% of a core, %d frames drawn, " \
             "%d late, slowest %.2f ms, %.1f cells converted per retrace\n",
             part, s, field(part, "bytes") / retraces, 100 * field(part, "cpu_seconds") / s,
             field(part, "presented"), field(part, "late"), field(part, "slowest_ms"),
             field(part, "cells_converted") / retraces
      total += field(part, "bytes")
    }
    printf "written: %d bytes by the program, %d bytes read by tmux from the pane\n", total, piped
  }' "$work/stats.json"
