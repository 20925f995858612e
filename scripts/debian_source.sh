#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Fetches Debian's own source of a package, of the version given, with apt-get source through
# deb-src entries made from this machine's apt sources, kept in a private apt state: nothing
# on the system changes. An empty VERSION takes the newest the Sources index offers (a version
# pinned to what is installed here is gone from the index after a security update). Says the
# folder the source was unpacked in on its last line.
#
#   scripts/debian_source.sh PACKAGE VERSION WORK-DIR    -> WORK-DIR/src/PACKAGE-*/
set -euo pipefail

package=$1
version=$2
work=$(realpath -m "$3")
rm -rf "$work"
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# The machine's own apt sources, as source entries.
shopt -s nullglob
n=0
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$file" ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$work/sources.list.d/$n.list"
  n=$((n + 1))
done
for file in /etc/apt/sources.list.d/*.sources; do
  sed 's/^Types:.*$/Types: deb-src/' "$file" >"$work/sources.list.d/$n.sources"
  n=$((n + 1))
done
: >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources.list.d"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")

echo "Fetching Debian's source of $package ${version:-(the newest)}" >&2
apt-get "${apt_options[@]}" -q update >"$work/apt-update.log" 2>&1 ||
  { cat "$work/apt-update.log" >&2; exit 1; }
if ! (cd "$work/src" && apt-get "${apt_options[@]}" -q source "$package${version:+=$version}" \
  >"$work/apt-source.log" 2>&1); then
  # A mirror that has the upstream tarball but not Debian's packaging of it: the upstream
  # source, unpacked, is what is built.
  orig=$(find "$work/src" -maxdepth 1 -name "${package}_*.orig.tar.*" | head -n 1)
  if [[ -z "$orig" ]]; then
    cat "$work/apt-source.log" >&2
    exit 1
  fi
  echo "Debian's packaging of $package is not to be had; unpacking $(basename "$orig")" >&2
  tar -xf "$orig" -C "$work/src"
fi
# The one folder unpacked (an upstream tarball may name it otherwise than the package:
# libpng1.6's holds libpng-1.6.39).
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
if [[ -z "$source_dir" ]]; then
  echo "debian_source.sh: apt-get source gave no folder for $package" >&2
  exit 1
fi
echo "$source_dir"
