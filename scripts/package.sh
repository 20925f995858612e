#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages (installing what is missing): a release build without the tests, with
# Debian's hardening flags, in build-release/, then CPack's packages in build-release/packages/:
# vorn (the show and its data), vorn-capture (the headless capture runner), and the -dbgsym
# packages with their debug information. docs/packaging.md says what is in them.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package
cmake --preset release >/dev/null
cmake --build --preset release --target package
ls -l build-release/packages/*.deb build-release/packages/*.ddeb
