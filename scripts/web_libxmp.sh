#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libxmp for the web page: Debian's own source of the version installed here (the one
# the native build uses), fetched by scripts/debian_source.sh, and compiled to WebAssembly with
# emconfigure and emmake. Nothing is
# installed on the system; everything stays in the folder given (default build-web/libxmp).
#
#   scripts/web_libxmp.sh [DIR]    -> DIR/lib/libxmp.a, DIR/include/xmp.h, DIR/lib/pkgconfig
set -euo pipefail

cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-web/libxmp}")
if [[ -f "$dir/lib/libxmp.a" && -f "$dir/include/xmp.h" ]]; then
  exit 0
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

version=$(dpkg-query -W -f='${source:Version}' libxmp-dev)
work="$dir/work"
source_dir=$(scripts/debian_source.sh libxmp "$version" "$work" | tail -n 1)

echo "Building libxmp $version to WebAssembly"
(
  cd "$source_dir"
  # A cross build: the configure script must not run what it compiles.
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$dir" --disable-shared \
    --enable-static --disable-depackers --disable-prowizard CFLAGS=-O2 >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
  emmake make -j "${VORN_JOBS:-8}" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; exit 1; }
  emmake make install >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
)
rm -rf "$work"
