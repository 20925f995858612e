// SPDX-License-Identifier: GPL-2.0-or-later
// The 320x200 picture in character cells: each retrace, the cells whose pixels changed (through
// the framebuffer or the DAC) are converted by chafa into a symbol and two colours, and put on
// the terminal's screen. A cell's result depends only on its own pixels, so the changed cells
// are converted together, packed side by side, and results already seen are reused.
#pragma once

#include <cstdint>
#include <string>

namespace hosts::term {

// Where the picture stands on the terminal, in cells.
struct PictureArea {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  bool operator==(const PictureArea&) const = default;
};

// The largest 4:3 area a terminal of that many cells allows, centred; a cell is
// `cell_width` x `cell_height` pixels (1 x 2 when the terminal does not say).
PictureArea LargestPictureArea(int columns, int rows, int cell_width, int cell_height);

// chafa's settings and threads; with `spaces_only`, the picture in coloured spaces alone (for a
// terminal that takes only ASCII).
void OpenPicture(bool spaces_only = false);
void ClosePicture();  // releases chafa's canvases and the cache

// Places the picture; everything is converted again at the next update.
void PlacePicture(const PictureArea& area);

// Converts what changed since the last update and puts those cells on the screen; `rgb` is the
// displayed picture (320x200, 0xRRGGBB). Returns the number of cells converted.
int UpdatePicture(const std::uint32_t* rgb);

// The picture as sixel graphics: each update appends to `out` the band of cell rows that
// changed, as one sixel image placed at its first row. A cell is `cell_width` x `cell_height`
// pixels (10 x 20 when the terminal does not say).
void PlaceSixelPicture(const PictureArea& area, int cell_width, int cell_height);
void UpdateSixelPicture(const std::uint32_t* rgb, std::string& out);
void CloseSixelPicture();

}  // namespace hosts::term
