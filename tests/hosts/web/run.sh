#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The browser tests: builds the page (./web.sh) and the headless runner beside it, then runs
# web_test.js with node's test runner against Debian's chromium. The drivers (puppeteer-core,
# pngjs) are installed into build-web/node by scripts/setup.sh --test.
set -euo pipefail
cd "$(dirname "$0")/../../.."
./web.sh
# The headless runner beside the page's tools (its output only when it fails).
if ! out=$(cmake --build build-web/native -j "${VORN_JOBS:-$(nproc)}" --target vorn-capture 2>&1); then
  echo "$out"
  exit 1
fi
export NODE_PATH=$PWD/build-web/node/node_modules
export VORN_WEB_PAGE=$PWD/build-web/vorn.html
export VORN_CAPTURE=$PWD/build-web/native/bin/vorn-capture
node --test tests/hosts/web/web_test.js
