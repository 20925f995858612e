#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the show for 64-bit Windows, on this machine, with mingw-w64:
# build-windows/vorn-VERSION-windows-x64.zip holds vorn-loader.exe (the window), vorn-capture.exe
# (the capture runner, a console program), the two data files, a README.txt for Windows users
# and the licences of everything inside. Installs what is missing first (the mingw-w64
# toolchain); the libraries (SDL2, libxmp, libpng, libx86emu) are built from Debian's source
# once, into build-windows/libs; the data files and generated sources come from the native
# tools, built in build-windows/native.
#   scripts/windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --windows
jobs=${VORN_JOBS:-$(nproc)}

# Configure quietly, but say everything when it fails.
quietly() {
  local out
  out=$("$@" 2>&1) || {
    echo "$out" >&2
    return 1
  }
}

# The tools' outputs: the font, the artwork block, the icons and the two data files.
quietly cmake -S . -B build-windows/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DVORN_BENCHMARKS=OFF
cmake --build build-windows/native -j "$jobs" --target generated/font8x16.cpp \
  generated/artwork_block.cpp icons bin/VORN2_1.dat bin/VORN2_2.dat

VORN_JOBS=$jobs scripts/windows_libs.sh build-windows/libs

quietly cmake --preset windows
cmake --build --preset windows -j "$jobs" --target windows_zip
version=$(sed -n 's/^project(vorn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build-windows/vorn-$version-windows-x64.zip
echo "Built $zip ($(stat -c %s "$zip") bytes)"
