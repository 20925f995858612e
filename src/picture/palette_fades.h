// The saved palette and the fades that bring the picture in and out through the DAC.
#pragma once

#include <array>
#include <cstdint>

namespace picture {

// Reads all 256 DAC entries into SavedPalette.
void SavePalette();
// Levels 1..10 of SavedPalette; the last is SavedPalette itself.
void FadeIn();
// Levels 10..0; the last is all black.
void FadeOut();

// 768 bytes, entry by entry, red, green, blue.
const std::array<std::uint8_t, 768>& SavedPalette();

}  // namespace picture
