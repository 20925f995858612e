#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The web page's size and how soon it shows its first frame: builds build-web/vorn.html
# (./web.sh), then loads it from a server on 127.0.0.1 in headless Chromium, each time with a
# fresh profile, and reports the median and the slowest of the runs (default 9).
#   bench/web_first_frame.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test >/dev/null
./web.sh >/dev/null
NODE_PATH=$PWD/build-web/node/node_modules node bench/web_first_frame.js build-web/vorn.html "${1:-9}"
