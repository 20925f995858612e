#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages that are missing: those the build needs, and with --test those
# the tests need too (with --package, those the Debian packages need; with --web, those the web
# page's build needs; with --windows, those the Windows build needs, and with --windows-test
# also wine for its tests). Says in one line what it installs and why before it asks apt. Used
# by ./run.sh, ./test.sh, ./web.sh, scripts/windows.sh and scripts/package.sh; as root, or
# through sudo. With --test it also installs the browser tests' drivers from npm into
# build-web/node.
set -euo pipefail

cd "$(dirname "$0")/.."

build_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libasound2-dev libxmp-dev libpng-dev
  zlib1g-dev console-data dpkg-dev libchafa-dev libncurses-dev libx86emu-dev)
# The Debian packages (scripts/package.sh): CPack looks at each file with file(1).
package_packages=(file)
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick sox openmpt123 xmp
  ffmpeg clang clang-tidy libclang-rt-14-dev valgrind time lintian desktop-file-utils appstream
  man-db librsvg2-bin tmux nasm dosbox)

# The web page (./web.sh): emscripten, and make for libxmp's Debian source (fetched with
# dpkg-dev's tools).
web_packages=(emscripten make)
# The browser tests: Debian's chromium, driven from node.
web_test_packages=(chromium nodejs)
# The Windows build (scripts/windows.sh): mingw-w64 for 64-bit Windows in its POSIX threads
# flavour, zlib built for it, its pkg-config wrapper, and make for the libraries' Debian source.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-tools make)
# Its tests run the programs under wine.
windows_test_packages=(wine wine64)

packages=("${build_packages[@]}")
why="to build the loader (the compiler, CMake, SDL2, libxmp, libx86emu, libpng, the PC font, and chafa"
why+=" and terminfo for the terminal)"
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${package_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
    "${web_test_packages[@]}")
  why+=" and to run its tests (GoogleTest, Google Benchmark, Xvfb, xdotool, ImageMagick,"
  why+=" sound and video tools, clang, valgrind, the packages' checkers, emscripten, chromium,"
  why+=" tmux, nasm for the 16-bit test drivers and dosbox as the reference PC they play on)"
elif [[ "${1:-}" == "--package" ]]; then
  packages+=("${package_packages[@]}")
  why+=" and to make its Debian packages"
elif [[ "${1:-}" == "--web" ]]; then
  packages+=("${web_packages[@]}")
  why+=" and to build its web page (emscripten)"
elif [[ "${1:-}" == "--windows" ]]; then
  packages+=("${windows_packages[@]}")
  why+=" and to build it for Windows (mingw-w64)"
elif [[ "${1:-}" == "--windows-test" ]]; then
  packages+=("${windows_packages[@]}" "${windows_test_packages[@]}")
  why+=" and to build it for Windows (mingw-w64) and run it under wine"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm is a package of its own beside Debian's nodejs; a node from elsewhere brings its own.
if [[ "${1:-}" == "--test" ]] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi

if ((${#missing[@]})); then
  echo "setup.sh: installing ${missing[*]} $why"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "setup.sh: these Debian packages are missing; install them as root (there is no sudo)" >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

if [[ "${1:-}" == "--test" ]]; then
  # The browser tests' drivers, at the versions of their lock file.
  node_dir=build-web/node
  if ! cmp -s tests/hosts/web/package-lock.json "$node_dir/package-lock.json" ||
    [[ ! -d "$node_dir/node_modules/puppeteer-core" ]]; then
    echo "Installing the browser tests' drivers from npm into $node_dir"
    mkdir -p "$node_dir"
    cp tests/hosts/web/package.json tests/hosts/web/package-lock.json "$node_dir/"
    npm ci --prefix "$node_dir" --no-audit --no-fund --loglevel=error </dev/null
  fi
fi
