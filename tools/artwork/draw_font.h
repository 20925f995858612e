// SPDX-License-Identifier: GPL-2.0-or-later
// The scroller's font: read from its text file and drawn into the picture's glyph cells.
#pragma once

#include <string>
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

// Reads the font file (its format is described at the top of assets/scroll_font.txt). On a
// line that breaks the format returns false and says where and why in *error.
bool ReadScrollFont(const std::string& path, std::vector<FontGlyph>* font, std::string* error);

// Draws each glyph into its cell with its shadow, and the red, green and blue dots as balls.
void DrawFont(const std::vector<FontGlyph>& font);

}  // namespace artwork::draw
