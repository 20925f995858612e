#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# One whole headless run under valgrind's memcheck: the setup dialogue, the show with its music
# (a few frames saved, the sound and the trace written), the fade-out and the end screen. Fails
# if valgrind finds any error, a leak included, or if the run does not end as it should.
#   scripts/valgrind.sh [BUILD-DIR]      (default: build-test, as ./test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
capture=$build/bin/vorn-capture
if [[ ! -x $capture ]]; then
  echo "valgrind.sh: $capture is not built" >&2
  exit 1
fi
out=$build/valgrind
rm -rf "$out"
mkdir -p "$out/run"

status=0
valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
  --track-origins=yes --log-file="$out/valgrind.log" \
  "$capture" --keys "1 1 1 4 @4s Space" --out "$out/run" --trace "$out/run/trace.jsonl" \
  --wav "$out/run/sound.wav" --frames 100,300 >"$out/stdout.txt" 2>"$out/stderr.txt" || status=$?

summary=$(grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost' "$out/valgrind.log" |
  sed 's/^==[0-9]*== *//' || true)
if [[ $status -ne 0 ]] || ! grep -q '"exit_code":0,"ended":"exit"' "$out/run/summary.json"; then
  echo "valgrind: FAILED (exit code $status; see $out/valgrind.log)"
  echo "$summary"
  grep -A20 -m3 -E '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|[0-9,]+ bytes in)' \
    "$out/valgrind.log" || true
  exit 1
fi
echo "valgrind: one whole run, no error ($(grep -o '"retraces":[0-9]*' "$out/run/summary.json"))"
echo "$summary"
