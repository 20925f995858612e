// SPDX-License-Identifier: GPL-2.0-or-later
// The artwork block: the picture, its palette and the scroll text, built into the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace picture {

inline constexpr std::size_t kPictureWidth = 320;
inline constexpr std::size_t kPictureHeight = 200;
inline constexpr std::size_t kPictureOffset = 0;
inline constexpr std::size_t kPictureSize = kPictureWidth * kPictureHeight;  // 64000
inline constexpr std::size_t kArtPaletteOffset = kPictureOffset + kPictureSize;
inline constexpr std::size_t kArtPaletteSize = 768;
inline constexpr std::size_t kScrollTextOffset = kArtPaletteOffset + kArtPaletteSize;
inline constexpr std::size_t kScrollTextSize = 256;
inline constexpr std::size_t kArtworkBlockSize = kScrollTextOffset + kScrollTextSize;  // 65024

static_assert(kArtworkBlockSize == 65024);

// The block as built from assets/ (defined in a source generated at build time).
extern const std::uint8_t ArtworkBlock[kArtworkBlockSize];

// The block the show reads: the built-in one unless a capture run substituted another.
const std::uint8_t* Artwork();

// Substitutes a block of kArtworkBlockSize bytes (the caller keeps it alive); nullptr restores
// the built-in block. Used by the capture runner and by tests.
void UseArtwork(const std::uint8_t* block);

inline const std::uint8_t* Picture() {
  return Artwork() + kPictureOffset;
}
inline const std::uint8_t* ArtPalette() {
  return Artwork() + kArtPaletteOffset;
}
inline const std::uint8_t* ScrollText() {
  return Artwork() + kScrollTextOffset;
}

}  // namespace picture
