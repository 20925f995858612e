// SPDX-License-Identifier: GPL-2.0-or-later
// The scroller's font, drawn into the picture's glyph cells.
#pragma once

#include <vector>

#include "draw_canvas.h"

namespace artwork::draw {

enum class GlyphStyle {
  kRed,   // row r in the font ramp's entry 112 + r
  kGold,  // rows r in the gold ramp's entry 128 + r / 2
};

struct FontGlyph {
  char character;
  GlyphStyle style;
  Bitmap rows;  // equally wide, at most 15 by 15
};

// Draws each glyph into its cell with its shadow, and the red, green and blue dots as balls.
void DrawFont();

}  // namespace artwork::draw
