#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the loader (installing what is missing) and starts the show in a window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/bin/vorn-loader
