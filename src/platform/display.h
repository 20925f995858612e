// SPDX-License-Identifier: GPL-2.0-or-later
// What the display shows: the framebuffer through the DAC in 320x200, or the text buffer as
// 720x400 (9x16 cells) with blink and the cursor. Pixels are 0xRRGGBB. The rule of how the text
// mode looks (its phases, each cell's look, the cell's pixels) is written here once, for every
// host that draws it: in pixels, in a terminal's cells or in a video's colours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga.h"

namespace platform {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextCells = kTextColumns * kTextRows;
inline constexpr int kTextPixelWidth = kTextColumns * kCellWidth;  // 720
inline constexpr int kTextPixelHeight = kTextRows * kCellHeight;   // 400

struct DisplayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

// A 6-bit DAC component as shown: round(v * 255 / 63).
constexpr std::uint8_t DacToByte(std::uint8_t v) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(v & 0x3F) * 255 + 31) / 63);
}

// A DAC entry's colour as shown, 0xRRGGBB.
constexpr std::uint32_t DacColour(const DacEntry& e) {
  return static_cast<std::uint32_t>(DacToByte(e.red)) << 16 |
         static_cast<std::uint32_t>(DacToByte(e.green)) << 8 | DacToByte(e.blue);
}

// The 16 text colours as the DAC shows them now, 0xRRGGBB.
std::array<std::uint32_t, 16> TextColours();

// Where frame `frame` (the frames shown so far) stands in the text mode's two rhythms: blinking
// text (attribute bit 7) shows for 16 frames of 32, the cursor for 8 of 16.
struct TextPhase {
  bool blink_on = true;
  bool cursor_on = true;
  bool operator==(const TextPhase&) const = default;
};
TextPhase TextPhaseAt(std::int64_t frame);

// The cursor as it shows in a phase: its cell and the scan lines of the cell it covers (the
// shape's start to its end line), or nothing (hidden by its shape, or in its off phase).
struct TextCursor {
  bool shown = false;
  int row = 0;
  int column = 0;
  int first_line = 0;
  int last_line = 0;
  bool operator==(const TextCursor&) const = default;
};
TextCursor CursorAt(TextPhase phase);

// How a text cell looks: its character, its text colours (foreground 0..15, background 0..7),
// whether blinking hides its character, and the cursor's scan lines in it (none when first >
// last).
struct CellLook {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool hidden = false;
  std::int8_t cursor_first = 1;
  std::int8_t cursor_last = 0;
  bool operator==(const CellLook&) const = default;
};
using TextLooks = std::array<CellLook, kTextCells>;

// The look of every cell of the text buffer in a phase, row by row.
void LookAtText(TextPhase phase, TextLooks& looks);

// Scan line y (0..15) of a cell as it is drawn: its 9 pixels, the leftmost in bit 8, each set
// where the foreground shows. The ninth column repeats the eighth for the line-drawing
// characters C0h..DFh and is blank otherwise; the cursor's lines are all foreground, a hidden
// character's all background.
std::uint16_t CellLine(const CellLook& look, int y);

// Renders the display as it is now; `frame` (the frames shown so far) sets the phase of blinking
// text and of the cursor.
void RenderDisplay(std::int64_t frame, DisplayImage& image);

// The text screen in `looks` as RenderDisplay draws it, each pixel its text colour number
// (0..15), 720x400.
void RenderTextColours(const TextLooks& looks, std::vector<std::uint8_t>& colours);

// The text mode's 8x16 glyphs, code page 437 order (generated from a console font at build time).
extern const std::uint8_t kFont8x16[256 * 16];

}  // namespace platform
