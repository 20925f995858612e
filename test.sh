#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the loader (installing what is missing) and runs every test: the plain build (and the
# naming check of the code), then the build with AddressSanitizer and UndefinedBehaviorSanitizer; the tests of the threaded parts (the
# music driver and the window) under ThreadSanitizer; one whole run under valgrind; and a minute
# of fuzzing for every input read from outside.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --test
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
scripts/tidy.sh build
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The music driver's audio side and the window run on threads of their own.
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
export TSAN_OPTIONS=halt_on_error=1
for folder in music driver hosts/sdl; do
  ctest --test-dir build-tsan/tests/$folder -j "$jobs" --output-on-failure
done

# One whole headless run under valgrind.
scripts/valgrind.sh build

# Every input read from outside, fuzzed for a minute each.
scripts/fuzz.sh 60
