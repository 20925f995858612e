#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks the naming of the program's own code (src/ and tools/) with clang-tidy and the root's
# .clang-tidy, over a build's compile_commands.json; and that the subjects of the commits made
# since the check began are at most 72 characters (HACKING.md).
#   scripts/tidy.sh [BUILD-DIR]      (default: build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

# The commits after this one are judged; those before it are history, and are left as they are.
subjects_from=fa4545468d247c719071fb7de6ae47793cf64bc9
long_subjects() {
  local LC_ALL=C.UTF-8 commit subject  # a subject's length in characters, not bytes
  git rev-parse -q --verify "$subjects_from^{commit}" >/dev/null || return 0
  git merge-base --is-ancestor "$subjects_from" HEAD || return 0
  while IFS=' ' read -r commit subject; do
    if ((${#subject} > 72)); then echo "$commit (${#subject} characters): $subject"; fi
  done < <(git log --format='%h %s' "$subjects_from..HEAD")
}
long=$(long_subjects)
if [[ -n $long ]]; then
  echo "$long"
  echo "tidy: the commit subjects above are longer than HACKING.md's 72 characters"
  echo "(reword them before they land: git rebase -i $subjects_from)"
  exit 1
fi

mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp')
# The build's flags are gcc's: clang's -Wconversion also counts signedness, which the project
# leaves to gcc, and clang has no name for some of gcc's warnings (-Wno-restrict).
if ! run-clang-tidy -quiet -j "$(nproc)" -p "$build" -extra-arg=-Wno-sign-conversion \
  -extra-arg=-Wno-unknown-warning-option "${files[@]}" >"$build/tidy.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E 'error:|warning:' | sort -u
  echo "tidy: the naming of the code above breaks HACKING.md's rules (full log: $build/tidy.log)"
  exit 1
fi
echo "tidy: the naming of ${#files[@]} files follows HACKING.md"
