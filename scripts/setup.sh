#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the build (and, with --test, the tests) need, when missing, then
# configures and builds. Used by ./run.sh and ./test.sh.
set -euo pipefail

cd "$(dirname "$0")/.."

build_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libxmp-dev libpng-dev zlib1g-dev
  console-data dpkg-dev)
# The Debian packages (scripts/package.sh): CPack looks at each file with file(1).
package_packages=(file)
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick sox openmpt123 xmp
  ffmpeg clang clang-tidy libclang-rt-14-dev valgrind time lintian desktop-file-utils appstream
  man-db)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${package_packages[@]}" "${test_packages[@]}")
elif [[ "${1:-}" == "--package" ]]; then
  packages+=("${package_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
