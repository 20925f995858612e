#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The glyph scroller's rate in the window, by the wall clock: bench/picture-glyph-rate runs the
# scroll loop over the picture for the given time (default 60 s) and reports the glyphs a second
# against the display's 70.0863 / 8 (it passes within 0.1%), the slowest glyph and the CPU it
# took. Without a display it runs under a virtual X server (Xvfb).
#   bench/picture_glyph_rate.sh [build-dir] [seconds]
set -euo pipefail
build=$(cd "${1:-build-test}" && pwd)
seconds=${2:-60}
rate=$build/bench/picture-glyph-rate
[[ -x $rate ]] || { echo "build first: $rate is missing" >&2; exit 1; }

if [[ -n ${DISPLAY:-} ]]; then
  exec "$rate" "$seconds"
fi
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
DISPLAY=$display "$rate" "$seconds"
