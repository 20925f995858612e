// SPDX-License-Identifier: GPL-2.0-or-later
// The saved palette and the fades that bring the picture in and out through the DAC alone: the
// pixels stay as they are while every entry is scaled from SavedPalette.
#pragma once

#include <array>
#include <cstdint>

namespace picture {

inline constexpr int kFadeLevels = 10;  // level L shows L/10 of each saved component

// How many retraces each fade level stays on screen. The fades are not paced by the hardware
// they were made for; this port holds every level for this many retraces (about 57 ms each), so
// that a person sees the fade and a capture records every level. Each level is written right
// after a retrace begins.
inline constexpr int kFadeHoldRetraces = 4;

// Reads all 256 DAC entries into SavedPalette (the read index set to 0 once, then 768 reads).
void SavePalette();
// Levels 1..10 of SavedPalette; the last is SavedPalette itself.
void FadeIn();
// Levels 10..0; the first is SavedPalette itself, the last all black.
void FadeOut();

// 768 bytes, entry by entry, red, green, blue.
const std::array<std::uint8_t, 768>& SavedPalette();

// A saved component at fade level L (0..10): round(c x L / 10), halves up.
constexpr std::uint8_t FadeComponent(std::uint8_t component, int level) {
  return static_cast<std::uint8_t>((component * level + 5) / 10);
}

// Writes level L of SavedPalette to all 256 entries, each with its own write index.
void WriteFadeLevel(int level);

}  // namespace picture
