// SPDX-License-Identifier: GPL-2.0-or-later
// The characters that have a glyph, and where each glyph's 16x16 cell starts in the picture.
#pragma once

#include <array>
#include <cstdint>

namespace picture {

struct GlyphCell {
  char character;
  std::uint16_t x;
  std::uint16_t y;
};

inline constexpr std::uint16_t kGlyphSize = 16;

inline constexpr std::array<GlyphCell, 52> kCharacterTable = {{
    // Glyph row 1: A..T
    {'A', 0, 157},
    {'B', 16, 157},
    {'C', 32, 157},
    {'D', 48, 157},
    {'E', 64, 157},
    {'F', 80, 157},
    {'G', 96, 157},
    {'H', 112, 157},
    {'I', 128, 157},
    {'J', 144, 157},
    {'K', 160, 157},
    {'L', 176, 157},
    {'M', 192, 157},
    {'N', 208, 157},
    {'O', 224, 157},
    {'P', 240, 157},
    {'Q', 256, 157},
    {'R', 272, 157},
    {'S', 288, 157},
    {'T', 304, 157},
    // Glyph row 2: U..Z, 0..9, . ! - +
    {'U', 0, 173},
    {'V', 16, 173},
    {'W', 32, 173},
    {'X', 48, 173},
    {'Y', 64, 173},
    {'Z', 80, 173},
    {'0', 96, 173},
    {'1', 112, 173},
    {'2', 128, 173},
    {'3', 144, 173},
    {'4', 160, 173},
    {'5', 176, 173},
    {'6', 192, 173},
    {'7', 208, 173},
    {'8', 224, 173},
    {'9', 240, 173},
    {'.', 256, 173},
    {'!', 272, 173},
    {'-', 288, 173},
    {'+', 304, 173},
    // Ornament column: two stacks at columns 256 and 272
    {' ', 256, 95},
    {'#', 272, 79},
    {'$', 272, 63},
    {',', 272, 96},
    {'<', 256, 15},
    {'>', 272, 15},
    {'@', 256, 79},
    {'[', 256, 31},
    {']', 272, 31},
    {'a', 256, 63},
    {'d', 256, 47},
    {'o', 272, 47},
}};

}  // namespace picture
