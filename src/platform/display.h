// SPDX-License-Identifier: GPL-2.0-or-later
// What the display shows: the framebuffer through the DAC in 320x200, or the text buffer as
// 720x400 (9x16 cells) with blink and the cursor. Pixels are 0xRRGGBB.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

inline constexpr int kTextPixelWidth = 720;
inline constexpr int kTextPixelHeight = 400;

struct DisplayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

// A 6-bit DAC component as shown: round(v * 255 / 63).
constexpr std::uint8_t DacToByte(std::uint8_t v) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(v & 0x3F) * 255 + 31) / 63);
}

// Renders the display as it is now; `frame` (the frames shown so far) sets the phase of blinking
// text (1/32 of the frame rate) and of the cursor (1/16).
void RenderDisplay(std::int64_t frame, DisplayImage& image);

// The text screen as RenderDisplay draws it, each pixel its text colour number (0..15), 720x400.
void RenderTextColours(std::int64_t frame, std::vector<std::uint8_t>& colours);

// The text mode's 8x16 glyphs, code page 437 order (generated from a console font at build time).
extern const std::uint8_t kFont8x16[256 * 16];

}  // namespace platform
