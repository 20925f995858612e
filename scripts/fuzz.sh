#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets and runs each for SECONDS (default 60), all at once, from the seed
# corpus in tests/fuzz/corpus/NAME (copied: the seeds are not changed), with the dictionary
# tests/fuzz/NAME.dict where there is one. Fails if any target finds a crash; the crashing input
# is left in build-fuzz/findings/NAME. The targets link a libx86emu of their own, built from
# Debian's source with AddressSanitizer and the fuzzer's coverage (scripts/fuzz_x86emu.sh, once,
# into build-fuzz/x86emu).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

# The interpreter of the emulated PC, instrumented as the targets are.
scripts/fuzz_x86emu.sh build-fuzz/x86emu
cmake --preset fuzz -DX86EMU_INCLUDE_DIR="$PWD/build-fuzz/x86emu/include" \
  -DX86EMU_LIBRARY="$PWD/build-fuzz/x86emu/lib/libx86emu.a" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

pids=()
names=()
for target in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  name=${name#fuzz_}
  work=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  if [[ -d tests/fuzz/corpus/$name ]]; then
    cp -r tests/fuzz/corpus/"$name"/. "$work"/
  fi
  extra=()
  if [[ -f tests/fuzz/$name.dict ]]; then
    extra+=(-dict=tests/fuzz/"$name".dict)
  fi
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings"/ "${extra[@]}" "$work" >build-fuzz/"$name".log 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 'stat::number_of_executed_units' build-fuzz/"${names[$i]}".log | awk '{print $2}')
    echo "fuzz ${names[$i]}: ${runs:-?} runs, no crash"
  else
    echo "fuzz ${names[$i]}: FAILED (see build-fuzz/${names[$i]}.log and build-fuzz/findings/${names[$i]})"
    tail -30 build-fuzz/"${names[$i]}".log
    failed=1
  fi
done
exit $failed
