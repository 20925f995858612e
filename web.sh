#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the show as one web page, build-web/vorn.html: the program in WebAssembly with the
# page's script and both data files inside, playing from disk or from any static server.
# Installs what is missing first (emscripten; libxmp and libx86emu are built from Debian's
# source into build-web/libxmp and build-web/x86emu); the data files and generated sources come from the native tools, built in
# build-web/native.
#   ./web.sh               build build-web/vorn.html
#   ./web.sh serve [PORT]  build it, then serve it at http://127.0.0.1:PORT/vorn.html (8070)
set -euo pipefail
cd "$(dirname "$0")"

serve=false
port=8070
case "${1:-}" in
  "") ;;
  serve)
    serve=true
    port=${2:-8070}
    ;;
  *)
    echo "usage: ./web.sh [serve [PORT]]" >&2
    exit 2
    ;;
esac

scripts/setup.sh --web
jobs=${VORN_JOBS:-$(nproc)}
# Debian's emscripten finds its own JavaScript modules (acorn) through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
root=$PWD

# The tools' outputs: the font, the artwork block and the two data files.
# Configure quietly, but say everything when it fails.
quietly() {
  local out
  out=$("$@" 2>&1) || {
    echo "$out" >&2
    return 1
  }
}

quietly cmake -S . -B build-web/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DVORN_BENCHMARKS=OFF
cmake --build build-web/native -j "$jobs" --target generated/font8x16.cpp \
  generated/artwork_block.cpp bin/VORN2_1.dat bin/VORN2_2.dat

VORN_JOBS=$jobs scripts/cross_libxmp.sh web build-web/libxmp
scripts/cross_x86emu.sh web build-web/x86emu

# Debian's hardening flags are for native executables (a stack protector, relro, PIE); the
# WebAssembly runtime has none of these.
quietly emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_HARDENING=OFF \
  -DVORN_NATIVE_DIR="$root/build-web/native" -DVORN_WEB_LIBXMP_DIR="$root/build-web/libxmp" \
  -DX86EMU_INCLUDE_DIR="$root/build-web/x86emu/include" \
  -DX86EMU_LIBRARY="$root/build-web/x86emu/lib/libx86emu.a"
cmake --build build-web -j "$jobs"
echo "Built build-web/vorn.html ($(stat -c %s build-web/vorn.html) bytes)"

if $serve; then
  echo "Serving http://127.0.0.1:$port/vorn.html (Ctrl+C ends)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
fi
