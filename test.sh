#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the loader (installing what is missing) and runs every test: the test build in
# build-test/ (and the naming check of the code); the check that the default preset, what
# ./run.sh builds, needs none of the tests' packages; the build with AddressSanitizer and
# UndefinedBehaviorSanitizer; the tests of the threaded parts (the music driver and the window)
# under ThreadSanitizer; one whole run under valgrind; a minute of fuzzing for every input read
# from outside; and, beside all of these, the show in a web page in headless Chromium
# (tests/hosts/web) and the Windows build (scripts/windows.sh), whose programs then run under
# wine; and, once the machine is quiet again, our 16-bit drivers on the reference PC, which runs
# in real time.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --test
jobs=$(nproc)

# The show in a web page, in headless Chromium: its own build (emscripten) and browser runs go
# on beside everything below, and are waited for at the end.
mkdir -p build-web
tests/hosts/web/run.sh >build-web/test.log 2>&1 &
web_tests=$!

# The Windows build (mingw-w64, its libraries built once from Debian's source) goes on beside
# everything below too; its programs run under wine at the end. Where wine or the toolchain
# cannot be installed, the Windows tests are skipped, saying so.
mkdir -p build-windows
(
  scripts/setup.sh --windows-test || exit 3
  scripts/windows.sh && cmake --build --preset windows --target test-encoder
) >build-windows/test-build.log 2>&1 &
windows_build=$!

cmake --preset test
cmake --build --preset test -j "$jobs"
scripts/tidy.sh build-test
ctest --preset test -j "$jobs" -LE 'reference_pc|wine'

# What ./run.sh builds, on a machine with only the build packages.
scripts/build_without_tests.sh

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
scripts/valgrind.sh build-test

# Every input read from outside, fuzzed for a minute each.
scripts/fuzz.sh 60

# The browser tests, started at the beginning.
if ! wait "$web_tests"; then
  cat build-web/test.log
  echo "the browser tests failed (build-web/test.log)"
  exit 1
fi
cat build-web/test.log

# The Windows programs under wine, once their build started at the beginning is made.
windows_status=0
wait "$windows_build" || windows_status=$?
if ((windows_status == 3)); then
  cat build-windows/test-build.log
  echo "The Windows build is not tested: wine or mingw-w64 cannot be installed here"
elif ((windows_status != 0)); then
  cat build-windows/test-build.log
  echo "the Windows build failed (build-windows/test-build.log)"
  exit 1
else
  ctest --preset test -j "$jobs" -L wine --output-on-failure
fi

# The reference PC records its sound in real time: a machine busy with the builds above makes it
# drop and stretch the sound, so its plays come last.
ctest --preset test -j "$jobs" -L reference_pc --output-on-failure
