#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libxmp for the web page: Debian's own source of the version installed here (the one
# the native build uses), fetched with apt-get source through deb-src entries made from this
# machine's apt sources, and compiled to WebAssembly with emconfigure and emmake. Nothing is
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
rm -rf "$work"
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# The machine's own apt sources, as source entries.
shopt -s nullglob
n=0
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$file" ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$work/sources.list.d/$n.list"
  n=$((n + 1))
done
for file in /etc/apt/sources.list.d/*.sources; do
  sed 's/^Types:.*$/Types: deb-src/' "$file" >"$work/sources.list.d/$n.sources"
  n=$((n + 1))
done
: >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources.list.d"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")

echo "Fetching Debian's source of libxmp $version for the web build"
apt-get "${apt_options[@]}" -q update >"$work/apt-update.log" 2>&1 ||
  { cat "$work/apt-update.log"; exit 1; }
(cd "$work/src" && apt-get "${apt_options[@]}" -q source "libxmp=$version" >"$work/apt-source.log" 2>&1) ||
  { cat "$work/apt-source.log"; exit 1; }
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)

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
