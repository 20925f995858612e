#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders the song with openmpt123 and draws its spectrogram with the sections named above it:
# docs/song-spectrogram.png. Run by hand after a change to the song (docs/song.md); needs
# openmpt123, sox and ImageMagick.
#
#   tools/song/song_spectrogram.sh [SONG] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/../.."
song=${1:-build/bin/VORN2_1.dat}
output=${2:-docs/song-spectrogram.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$song" "$work/song.mod"
openmpt123 --quiet --render --force "$work/song.mod" >/dev/null
seconds=$(soxi -D "$work/song.mod.wav")
width=1600
# 0..12 kHz, where the song's sound lies; -r leaves out sox's own axes.
sox "$work/song.mod.wav" -n remix - rate 24k spectrogram -r -x "$width" -y 360 -z 90 \
  -o "$work/raw.png"

# The sections: first order, last order + 1, name. A pattern is 64 rows of 6 ticks at 140 bpm.
sections=(
  "0 2 intro"
  "2 6 A: hook and answer"
  "6 10 B theme"
  "10 12 breakdown"
  "12 14 drums back, build"
  "14 18 return"
  "18 19 turn"
)
pattern_seconds=$(echo "64 * 6 * 2.5 / 140" | bc -l)
draw=()
for s in "${sections[@]}"; do
  read -r first last name <<<"$s"
  x0=$(echo "$first * $pattern_seconds / $seconds * $width" | bc -l | xargs printf '%.0f')
  x1=$(echo "$last * $pattern_seconds / $seconds * $width" | bc -l | xargs printf '%.0f')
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
