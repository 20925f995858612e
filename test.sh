#!/usr/bin/env bash
# Builds the loader (installing what is missing) and runs every test: the plain build, then the
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --test
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# Every input read from outside, fuzzed for a minute each.
scripts/fuzz.sh 60
