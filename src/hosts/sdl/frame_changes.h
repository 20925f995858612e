// SPDX-License-Identifier: GPL-2.0-or-later
// What changed in the display's picture since the window last showed it, as a few rectangles.
// The picture is kept as the window shows it (the same pixels as RenderDisplay draws) and brought
// up to the display in place, only where the display changed: in the graphics mode the rows where
// the framebuffer or a colour they use changed, in the text mode the cells whose character,
// colours, blink or cursor changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/sdl/frame_scaling.h"
#include "platform/display.h"
#include "platform/vga.h"

namespace hosts::sdl {

// The changed pixels of a picture, tile by tile: for each tile, the bounds of the pixels in it
// that changed.
struct TileChanges {
  struct Bounds {
    // [x0, x1) x [y0, y1) in the picture's coordinates; empty when x0 >= x1.
    std::int16_t x0 = 0;
    std::int16_t y0 = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
  };
  int width = 0;
  int height = 0;
  int tile_width = 1;
  int tile_height = 1;
  int tiles_x = 0;
  int tiles_y = 0;
  std::vector<Bounds> tiles;
  bool any = false;
};

// No change yet, in a width x height picture of tile_width x tile_height tiles.
void ResetChanges(TileChanges& changes, int width, int height, int tile_width, int tile_height);

// Pixels [x0, x1) of row y changed; they lie in one tile.
void MarkChanged(TileChanges& changes, int y, int x0, int x1);

// The changes as a few rectangles in `rects` (emptied first): the changed tiles joined into
// pieces where little that did not change comes along, each piece trimmed to the changed pixels
// in it. When the pieces cover half the picture or more, they become one.
void ChangedRects(const TileChanges& changes, std::vector<Rect>& rects);

// The graphics mode's picture as shown (0xRRGGBB, as RenderDisplay draws it), and what it was
// made of: the framebuffer, the DAC and each entry's colour, and the entries each row uses.
struct GraphicsPicture {
  bool valid = false;
  platform::DisplayImage image;
  std::array<std::uint8_t, platform::kFramebufferSize> framebuffer{};
  std::array<platform::DacEntry, 256> dac{};
  std::array<std::uint32_t, 256> colours{};
  std::array<std::array<std::uint64_t, 4>, platform::kScreenHeight> uses{};
};

// Brings `picture` up to the framebuffer and the DAC (made whole when it is not valid yet), and
// marks in `changes` (reset first, 8 x 8 tiles) the pixels whose colour changed.
void UpdateGraphicsPicture(GraphicsPicture& picture, TileChanges& changes);

// A text cell as the picture shows it: its look and the colours it was drawn in.
struct DrawnCell {
  platform::CellLook look;
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  bool operator==(const DrawnCell&) const = default;
};

// The text mode's picture as shown (720 x 400, as RenderDisplay draws it), each cell as it was
// drawn, and what the cells were made of.
struct TextPicture {
  bool valid = false;
  platform::DisplayImage image;
  std::array<DrawnCell, platform::kTextCells> drawn{};
  std::array<platform::TextCell, platform::kTextCells> text{};
  std::array<std::uint32_t, 16> colours{};
  platform::TextPhase phase;
  platform::TextCursor cursor;
};

// Brings `picture` up to the text buffer, the DAC and the cursor as frame `frame` shows them
// (made whole when it is not valid yet), and marks in `changes` (reset first, one tile a cell)
// the pixels whose colour changed.
void UpdateTextPicture(std::int64_t frame, TextPicture& picture, TileChanges& changes);

}  // namespace hosts::sdl
