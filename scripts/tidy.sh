#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks the naming of the program's own code (src/ and tools/) with clang-tidy and the root's
# .clang-tidy, over a build's compile_commands.json.
#   scripts/tidy.sh [BUILD-DIR]      (default: build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp')
# The build's flags are gcc's: clang's -Wconversion also counts signedness, which the project
# leaves to gcc, and clang has no name for some of gcc's warnings (-Wno-restrict).
if ! run-clang-tidy -quiet -j "$(nproc)" -p "$build" -extra-arg=-Wno-sign-conversion \
  -extra-arg=-Wno-unknown-warning-option "${files[@]}" >"$build/tidy.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E 'error:|warning:' | sort -u
  echo "tidy: the naming of the code above breaks HACKING.md's rules (full log: $build/tidy.log)"
  exit 1
fi
echo "tidy: the naming of ${#files[@]} files follows HACKING.md"
