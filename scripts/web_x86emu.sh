#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libx86emu for the web page: Debian's own source of the version installed here (the one
# the native build uses), fetched by scripts/debian_source.sh, each file compiled to
# WebAssembly with emcc. The library's host port functions (inb, outb and the rest, which the
# emulated PC never lets it call: no port is granted) have no WebAssembly form; a stub of our
# own stands in for them. Nothing is installed on the system.
#
#   scripts/web_x86emu.sh [DIR]    -> DIR/lib/libx86emu.a, DIR/include/x86emu.h
set -euo pipefail

cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-web/x86emu}")
if [[ -f "$dir/lib/libx86emu.a" && -f "$dir/include/x86emu.h" ]]; then
  exit 0
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

version=$(dpkg-query -W -f='${source:Version}' libx86emu-dev)
work="$dir/work"
source_dir=$(scripts/debian_source.sh libx86emu "$version" "$work" | tail -n 1)

echo "Building libx86emu $version to WebAssembly"
cat >"$work/no_host_ports.h" <<'STUB'
static inline unsigned char inb(unsigned short p) { (void)p; return 0xFF; }
static inline unsigned short inw(unsigned short p) { (void)p; return 0xFFFF; }
static inline unsigned inl(unsigned short p) { (void)p; return 0xFFFFFFFFu; }
static inline void outb(unsigned char v, unsigned short p) { (void)v; (void)p; }
static inline void outw(unsigned short v, unsigned short p) { (void)v; (void)p; }
static inline void outl(unsigned v, unsigned short p) { (void)v; (void)p; }
STUB
mkdir -p "$dir/lib" "$dir/include" "$work/objects"
objects=()
for source in "$source_dir"/*.c; do
  object="$work/objects/$(basename "$source" .c).o"
  emcc -c -O2 -I"$source_dir/include" -include "$work/no_host_ports.h" "$source" -o "$object" \
    >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
  objects+=("$object")
done
emar rcs "$dir/lib/libx86emu.a" "${objects[@]}"
cp "$source_dir/include/x86emu.h" "$dir/include/"
rm -rf "$work"
