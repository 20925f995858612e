#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libxmp for another target than this machine: the web page (WebAssembly, with
# emconfigure and emmake) or Windows (mingw-w64). The source is Debian's own, of the version
# installed here (the one the native build uses, so that every build plays the song alike),
# fetched by scripts/debian_source.sh. Nothing is installed on the system; everything stays in
# the folder given.
#
#   scripts/cross_libxmp.sh web|windows DIR    -> DIR/lib/libxmp.a, DIR/include/xmp.h,
#                                                 DIR/lib/pkgconfig/libxmp.pc
set -euo pipefail

cd "$(dirname "$0")/.."
target=${1:?"usage: scripts/cross_libxmp.sh web|windows DIR"}
dir=$(realpath -m "${2:?"usage: scripts/cross_libxmp.sh web|windows DIR"}")
if [[ -f "$dir/lib/libxmp.a" && -f "$dir/include/xmp.h" ]]; then
  exit 0
fi
case "$target" in
  web)
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    wrap=(emconfigure)
    make=(emmake make)
    host=wasm32-unknown-emscripten
    compiler=()
    ;;
  windows)
    wrap=()
    make=(make)
    host=x86_64-w64-mingw32
    compiler=(CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-gcc-ar-posix
      RANLIB=x86_64-w64-mingw32-gcc-ranlib-posix)
    ;;
  *)
    echo "scripts/cross_libxmp.sh: no target '$target' (web or windows)" >&2
    exit 2
    ;;
esac

version=$(dpkg-query -W -f='${source:Version}' libxmp-dev)
work="$dir/work"
source_dir=$(scripts/debian_source.sh libxmp "$version" "$work" | tail -n 1)

echo "Building libxmp $version for $target"
(
  cd "$source_dir"
  # A cross build: the configure script must not run what it compiles.
  "${wrap[@]}" ./configure --host="$host" --prefix="$dir" --disable-shared \
    --enable-static --disable-depackers --disable-prowizard CFLAGS=-O2 "${compiler[@]}" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
  "${make[@]}" -j "${VORN_JOBS:-8}" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; exit 1; }
  "${make[@]}" install >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
)
if [[ "$target" == windows ]]; then
  # On Windows, xmp.h declares the library's functions as a DLL's unless told that it is
  # linked statically; its pkg-config file does not say so.
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DBUILDING_STATIC/' "$dir/lib/pkgconfig/libxmp.pc"
fi
rm -rf "$work"
