#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libx86emu for another target than this machine: the web page (WebAssembly, with emcc)
# or Windows (mingw-w64). The source is Debian's own, of the version installed here (the one
# the native build uses), fetched by scripts/debian_source.sh, each file compiled alone. The
# library's host port functions (inb, outb and the rest, which the emulated PC never lets it
# call: no port is granted) exist on neither target; a stub of our own stands in for them.
# Nothing is installed on the system.
#
#   scripts/cross_x86emu.sh web|windows DIR    -> DIR/lib/libx86emu.a, DIR/include/x86emu.h
set -euo pipefail

cd "$(dirname "$0")/.."
target=${1:?"usage: scripts/cross_x86emu.sh web|windows DIR"}
dir=$(realpath -m "${2:?"usage: scripts/cross_x86emu.sh web|windows DIR"}")
if [[ -f "$dir/lib/libx86emu.a" && -f "$dir/include/x86emu.h" ]]; then
  exit 0
fi
case "$target" in
  web)
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    cc=emcc
    ar=emar
    ;;
  windows)
    cc=x86_64-w64-mingw32-gcc-posix
    ar=x86_64-w64-mingw32-gcc-ar-posix
    ;;
  *)
    echo "scripts/cross_x86emu.sh: no target '$target' (web or windows)" >&2
    exit 2
    ;;
esac

version=$(dpkg-query -W -f='${source:Version}' libx86emu-dev)
work="$dir/work"
source_dir=$(scripts/debian_source.sh libx86emu "$version" "$work" | tail -n 1)

echo "Building libx86emu $version for $target"
# The stub is the ports header the library includes on x86 (sys/io.h), and is included first
# everywhere else.
mkdir -p "$work/stub/sys"
cat >"$work/stub/sys/io.h" <<'STUB'
#ifndef VORN_NO_HOST_PORTS
#define VORN_NO_HOST_PORTS
static inline unsigned char inb(unsigned short p) { (void)p; return 0xFF; }
static inline unsigned short inw(unsigned short p) { (void)p; return 0xFFFF; }
static inline unsigned inl(unsigned short p) { (void)p; return 0xFFFFFFFFu; }
static inline void outb(unsigned char v, unsigned short p) { (void)v; (void)p; }
static inline void outw(unsigned short v, unsigned short p) { (void)v; (void)p; }
static inline void outl(unsigned v, unsigned short p) { (void)v; (void)p; }
#endif
STUB
mkdir -p "$dir/lib" "$dir/include" "$work/objects"
objects=()
for source in "$source_dir"/*.c; do
  object="$work/objects/$(basename "$source" .c).o"
  "$cc" -c -O2 -I"$source_dir/include" -I"$work/stub" -include "$work/stub/sys/io.h" "$source" \
    -o "$object" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
  objects+=("$object")
done
"$ar" rcs "$dir/lib/libx86emu.a" "${objects[@]}"
cp "$source_dir/include/x86emu.h" "$dir/include/"
rm -rf "$work"
