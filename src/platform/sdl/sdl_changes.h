// What changed in the display's picture since the window last showed it, as a few rectangles.
// The text mode's picture is compared with the one before it; the graphics mode's picture is
// brought up to the framebuffer and the DAC in place, only in the rows where either changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/vga.h"

namespace platform::sdl {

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

// Marks the pixels where `now` differs from `before` (both of the changes' size).
void FindChanges(const std::uint32_t* before, const std::uint32_t* now, TileChanges& changes);

// The changes as a few rectangles in `rects` (emptied first): the changed tiles joined into
// pieces where little that did not change comes along, each piece trimmed to the changed pixels
// in it. When the pieces cover half the picture or more, they become one.
void ChangedRects(const TileChanges& changes, std::vector<Rect>& rects);

// The graphics mode's picture as shown (0xRRGGBB, as RenderDisplay draws it), and what it was
// made of: the framebuffer, each DAC entry's colour, and the entries each row uses.
struct GraphicsPicture {
  bool valid = false;
  DisplayImage image;
  std::array<std::uint8_t, kFramebufferSize> framebuffer{};
  std::array<std::uint32_t, 256> colours{};
  std::array<std::array<std::uint64_t, 4>, kScreenHeight> uses{};
};

// Brings `picture` up to `framebuffer` and `dac` (made whole when it is not valid yet), and
// marks in `changes` (reset first, 8 x 8 tiles) the pixels whose colour changed.
void UpdateGraphicsPicture(const std::uint8_t* framebuffer, const std::array<DacEntry, 256>& dac,
                           GraphicsPicture& picture, TileChanges& changes);

}  // namespace platform::sdl
