#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the song from assets/song with build-song, renders it with openmpt123 and draws its
# spectrogram with the sections named above it: docs/song-spectrogram.png. Run by hand after a
# change to the song (docs/song.md); needs a build (for build-song), openmpt123, sox and
# ImageMagick.
#
#   tools/song/song_spectrogram.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
output=${2:-docs/song-spectrogram.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build-song tells when each order position begins, breaks and jumps included.
"$build/tools/song/build-song" assets/song/song.txt -o "$work/song.mod" --verbose >"$work/song.txt"
openmpt123 --quiet --render --force "$work/song.mod" >/dev/null
seconds=$(soxi -D "$work/song.mod.wav")
width=1600
# 0..12 kHz, where the song's sound lies; -r leaves out sox's own axes.
sox "$work/song.mod.wav" -n remix - rate 24k spectrogram -r -x "$width" -y 360 -z 90 \
  -o "$work/raw.png"

# The sections: first order, last order + 1 (or the end), name.
sections=(
  "0 2 intro"
  "2 6 A: hook and answer"
  "6 10 B theme"
  "10 12 breakdown"
  "12 14 drums back, build"
  "14 16 return"
  "16 18 last hook, a tone up"
  "18 19 turn"
)
begins() {  # the second at which order position $1 begins, or the song's end past the last
  awk -v n="$1" -v end="$seconds" '$1 == "order" && $2 + 0 == n { t = $6 } END { print t == "" ? end : t }' "$work/song.txt"
}
draw=()
for s in "${sections[@]}"; do
  read -r first last name <<<"$s"
  x0=$(echo "$(begins "$first") / $seconds * $width" | bc -l | xargs printf '%.0f')
  x1=$(echo "$(begins "$last") / $seconds * $width" | bc -l | xargs printf '%.0f')
  draw+=(-fill '#303030' -draw "rectangle $x0,2 $((x1 - 2)),26" -fill white
    -draw "text $((x0 + 6)),19 '$name'")
done
ticks=()
for ((t = 0; t <= ${seconds%.*}; t += 10)); do
  x=$(echo "$t / $seconds * $width" | bc -l | xargs printf '%.0f')
  ticks+=(-draw "line $x,0 $x,6" -draw "text $((x + 3)),20 '${t} s'")
done
convert -size "${width}x28" xc:black -font DejaVu-Sans -pointsize 13 "${draw[@]}" "$work/top.png"
convert -size "${width}x24" xc:black -font DejaVu-Sans -pointsize 12 -fill white -stroke none \
  "${ticks[@]}" "$work/bottom.png"
convert -size "${width}x20" xc:black -font DejaVu-Sans -pointsize 12 -fill '#c0c0c0' \
  -draw "text 4,15 'vorn loader, rendered by openmpt123: 0 to 12 kHz upward, loudness as brightness (90 dB range)'" \
  "$work/title.png"
convert "$work/title.png" "$work/top.png" "$work/raw.png" "$work/bottom.png" -append "$output"
echo "wrote $output"
