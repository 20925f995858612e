// SPDX-License-Identifier: GPL-2.0-or-later
// The display enlarged into the window on the processor, a rectangle at a time, for windows
// drawn without a graphics processor (only where the picture changed, see frame_changes.h).
//
// The enlargement is the window's: the largest 4:3 area centred in the window, the display first
// enlarged by whole factors with sharp pixels, then smoothly (linear between the two nearest
// pixels on each axis, weights in 1/128) to the area. It gives the same pixels as SDL's software
// renderer doing those two steps, and any rectangle of it the same pixels as the whole, so that
// pieces drawn at different times join without seams.
#pragma once

#include <cstdint>
#include <vector>

namespace hosts::sdl {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle centred in an output of the given size.
Rect PictureArea(int width, int height);

// The whole factors of the sharp enlargement of a width x height display for `area`; `exact`
// when they fill it (the sharp enlargement alone is then the picture).
struct SharpFactors {
  int x = 1;
  int y = 1;
  bool exact = false;
};
SharpFactors SharpFactorsFor(int width, int height, const Rect& area);

// One output pixel along an axis: the two display pixels it mixes and the second one's weight in
// 1/128 (0: the first pixel alone).
struct Tap {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint8_t weight = 0;
};

// How a display of a given size maps onto the area of an output.
struct Scaling {
  int source_width = 0;
  int source_height = 0;
  Rect area;
  std::vector<Tap> columns;                  // one per column of the area
  std::vector<std::uint16_t> sharp_columns;  // each column's first display pixel
  std::vector<Tap> rows;                     // one per row of the area
  // A row of display pixels mixed between two rows: rounded, and unrounded for mixing columns.
  std::vector<std::uint32_t> mixed;
  std::vector<std::uint64_t> mixed_red_blue;
  std::vector<std::uint32_t> mixed_green;
};

// Plans the enlargement of a source_width x source_height display onto `area`.
void PlanScaling(int source_width, int source_height, const Rect& area, Scaling& scaling);

// The part of the output (in the output's coordinates) that the display pixels of `source` reach.
Rect OutputRect(const Scaling& scaling, const Rect& source);

// Draws the part `out` of the output (the output's coordinates, within the area) from the display
// picture `source` (0xRRGGBB, source_width pixels a row) into `pixels` (0xXXRRGGBB, `pitch`
// pixels a row).
void ScaleInto(Scaling& scaling, const std::uint32_t* source, const Rect& out,
               std::uint32_t* pixels, int pitch);
// The same, into `first`, the place of the part's top-left pixel (`pitch` pixels a row): a
// part drawn apart from the output, such as a band of rows to compare with it.
void ScaleRows(Scaling& scaling, const std::uint32_t* source, const Rect& out, std::uint32_t* first,
               int pitch);

}  // namespace hosts::sdl
