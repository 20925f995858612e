#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libraries of the Windows build with mingw-w64, as static libraries, from Debian's
# own source (Debian ships no mingw build of them): SDL2 and libpng of the versions the Sources
# index offers, libxmp and libx86emu of the versions the native build uses (scripts/cross_*.sh).
# zlib for mingw is Debian's own package (libz-mingw-w64-dev). Each library is built once and
# kept; nothing is installed on the system.
#
#   scripts/windows_libs.sh DIR    -> DIR/sdl2, DIR/libpng, DIR/libxmp, DIR/x86emu (each a prefix)
set -euo pipefail

cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:?"usage: scripts/windows_libs.sh DIR"}")
jobs=${VORN_JOBS:-$(nproc)}
toolchain=$PWD/packaging/windows/toolchain.cmake
triplet=x86_64-w64-mingw32

# SDL2, with its own CMake build: the static library alone, without its main (the programs
# have their own) and its tests.
sdl2=$dir/sdl2
if [[ ! -f "$sdl2/lib/libSDL2.a" ]]; then
  work=$sdl2/work
  source_dir=$(scripts/debian_source.sh libsdl2 "" "$work" | tail -n 1)
  echo "Building $(basename "$source_dir") for windows"
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
  mkdir -p "$sdl2/share/licences"
  cp "$source_dir/LICENSE.txt" "$sdl2/share/licences/SDL2.txt"
  rm -rf "$work"
fi

# libpng, with its configure script; zlib is the mingw package's.
png=$dir/libpng
if [[ ! -f "$png/lib/libpng16.a" ]]; then
  work=$png/work
  source_dir=$(scripts/debian_source.sh libpng1.6 "" "$work" | tail -n 1)
  echo "Building $(basename "$source_dir") for windows"
  (
    cd "$source_dir"
    ./configure --host=$triplet --prefix="$png" --disable-shared --enable-static CFLAGS=-O2 \
      CC=$triplet-gcc-posix AR=$triplet-gcc-ar-posix RANLIB=$triplet-gcc-ranlib-posix \
      >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
    make -j "$jobs" libpng16.la >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; exit 1; }
    make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
      install-pkgconfigDATA install-data-hook >"$work/install.log" 2>&1 ||
      { cat "$work/install.log"; exit 1; }
  )
  mkdir -p "$png/share/licences"
  cp "$source_dir/LICENSE" "$png/share/licences/libpng.txt"
  rm -rf "$work"
fi

VORN_JOBS=$jobs scripts/cross_libxmp.sh windows "$dir/libxmp"
scripts/cross_x86emu.sh windows "$dir/x86emu"
