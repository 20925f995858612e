#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libx86emu for the fuzz targets: Debian's own source of the version installed here (the
# one the other builds link), fetched by scripts/debian_source.sh, compiled with clang under
# AddressSanitizer and with libFuzzer's coverage. Debian's build is not instrumented: a write
# of the interpreter's own out of its bounds would pass unseen, and show, if ever, in a later
# input; this one is stopped at the write, and the fuzzer sees the paths through the
# interpreter. Built once into DIR; nothing is installed on the system.
#
#   scripts/fuzz_x86emu.sh [DIR]    -> DIR/lib/libx86emu.a, DIR/include/x86emu.h
set -euo pipefail

cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-fuzz/x86emu}")
version=$(dpkg-query -W -f='${source:Version}' libx86emu-dev)
if [[ -f "$dir/lib/libx86emu.a" && -f "$dir/include/x86emu.h" &&
  "$(cat "$dir/version" 2>/dev/null)" == "$version" ]]; then
  exit 0
fi

work="$dir/work"
source_dir=$(scripts/debian_source.sh libx86emu "$version" "$work" | tail -n 1)

echo "Building libx86emu $version with AddressSanitizer for the fuzz targets"
rm -rf "$dir/lib" "$dir/include"
mkdir -p "$dir/lib" "$dir/include" "$work/objects"
objects=()
for source in "$source_dir"/*.c; do
  object="$work/objects/$(basename "$source" .c).o"
  clang -c -g -O2 -fPIC -fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer \
    -I"$source_dir/include" "$source" -o "$object" >>"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; exit 1; }
  objects+=("$object")
done
ar rcs "$dir/lib/libx86emu.a" "${objects[@]}"
cp "$source_dir/include/x86emu.h" "$dir/include/"
echo "$version" >"$dir/version"
rm -rf "$work"
