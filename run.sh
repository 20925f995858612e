#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the loader (installing the Debian packages it needs when they are missing) and starts
# the show in a window. Only vorn-loader and its two data files are built, in build/; the
# arguments go to vorn-loader (./run.sh --fullscreen, ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset run
exec build/bin/vorn-loader "$@"
