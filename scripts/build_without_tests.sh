#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that the default preset (what ./run.sh builds) needs none of the tests' packages: it is
# configured afresh in build-plain/ with GoogleTest and Google Benchmark made unfindable (every
# find_package of them fails, as on a machine that has only the build packages), then the loader
# and its data files are built and the loader asked its version.
#   scripts/build_without_tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-plain
rm -rf "$out"
mkdir -p "$out"
log=$out/check.log
hidden=()
for package in GTest GMock benchmark; do
  hidden+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
cmake --preset default -B "$out" "${hidden[@]}" >"$log" 2>&1 || {
  cat "$log"
  echo "build without tests: the default preset does not configure without the test packages"
  exit 1
}
cmake --build "$out" --target vorn-loader >>"$log" 2>&1 || {
  tail -30 "$log"
  echo "build without tests: the loader does not build without the test packages"
  exit 1
}
for file in vorn-loader VORN2_1.dat VORN2_2.dat; do
  if [[ ! -s $out/bin/$file ]]; then
    echo "build without tests: $out/bin/$file was not built"
    exit 1
  fi
done
echo "build without tests: $("$out/bin/vorn-loader" --version) and its data files, without GoogleTest or Google Benchmark"
