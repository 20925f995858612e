// SPDX-License-Identifier: GPL-2.0-or-later
// The scroller's font: the glyphs in the red ramp (capitals, digits, punctuation, ornaments) and
// the gold one (three lower-case letters), each with a one-pixel shadow, and the three dots.

#include "draw_font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

#include "draw_palette.h"

namespace artwork::draw {

namespace {

constexpr int kInkRows = 15;   // the 16th row of a cell stays empty
constexpr int kMaxWidth = 15;  // and one column more for the shadow

// Characters whose cells are not drawn from the font.
constexpr std::string_view kNotFromFont = " $@#";

const picture::GlyphCell* FindCell(char c) {
  for (const picture::GlyphCell& cell : picture::kCharacterTable) {
    if (cell.character == c) return &cell;
  }
  return nullptr;
}

// The glyph in its cell: the ink in its style's ramp, and a shadow below and to the right of
// the ink, the two centred across the cell.
void DrawGlyph(const picture::GlyphCell& cell, const FontGlyph& glyph) {
  const bool red = glyph.style == GlyphStyle::kRed;
  const int ramp_first = red ? artwork::kFontRampFirst : kLowerFirst;
  const int rows_per_entry = red ? 1 : 2;
  const Bitmap& rows = glyph.rows;
  const int w = static_cast<int>(rows[0].size());
  const int left = (16 - (w + 1)) / 2 + ((16 - (w + 1)) % 2);
  ForEachMark(rows, [&](int c, int r, char) {
    Put(cell.x + left + c, cell.y + r, ramp_first + r / rows_per_entry);
  });
  for (int r = 0; r < kInkRows; ++r) {
    for (int c = 0; c <= w; ++c) {
      if (!Ink(rows, c, r) && Ink(rows, c - 1, r - 1))
        Put(cell.x + left + c, cell.y + r, kFontShadow);
    }
  }
}

// A shaded ball in one of the dot ramps, centred in its cell.
void DrawDot(const picture::GlyphCell& cell, int ramp_first) {
  const double cx = 7.5;
  const double cy = 7.0;
  const double radius = 5.6;
  for (int y = 0; y < kInkRows; ++y) {
    for (int x = 0; x < 16; ++x) {
      double cover = 0;
      double light = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const double px = x + (i + 0.5) / 4 - cx;
          const double py = y + (j + 0.5) / 4 - cy;
          const double d2 = (px * px + py * py) / (radius * radius);
          if (d2 > 1) continue;
          cover += 1.0 / 16;
          const double nz = std::sqrt(1 - d2);
          const double nx = px / radius;
          const double ny = py / radius;
          // Light from the upper left, slightly in front.
          const double l = std::max(0.0, -0.45 * nx - 0.55 * ny + 0.7 * nz);
          const double shine = std::pow(std::max(0.0, -0.3 * nx - 0.4 * ny + 0.866 * nz), 24);
          light += (0.15 + 0.75 * l + 0.6 * shine) / 16;
        }
      }
      if (cover < 0.2) continue;
      const double v = std::clamp(light / cover * std::min(1.0, cover * 1.3), 0.0, 1.0);
      Put(cell.x + x, cell.y + y, ramp_first + std::clamp(static_cast<int>(v * 8), 0, 7));
    }
  }
}

}  // namespace

bool ReadScrollFont(const std::string& path, std::vector<FontGlyph>* font, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  font->clear();
  int number = 0;
  auto fail = [&](const std::string& what) {
    *error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  // A glyph's header is checked for rows when the next one starts, and at the end.
  auto has_rows = [&] { return font->empty() || !font->back().rows.empty(); };
  std::string line;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.rfind("glyph ", 0) == 0) {
      if (!has_rows()) return fail("the glyph before this one has no rows");
      if (line.size() < 9 || line[7] != ' ') return fail("expected \"glyph C STYLE\"");
      const char c = line[6];
      const std::string style = line.substr(8);
      if (style != "red" && style != "gold") {
        return fail("unknown style \"" + style + "\"; the styles are red and gold");
      }
      if (FindCell(c) == nullptr || kNotFromFont.find(c) != std::string_view::npos) {
        return fail(std::string("'") + c + "' has no cell drawn from the font");
      }
      for (const FontGlyph& g : *font) {
        if (g.character == c) return fail(std::string("a second glyph for '") + c + "'");
      }
      font->push_back({c, style == "red" ? GlyphStyle::kRed : GlyphStyle::kGold, {}});
      continue;
    }
    if (line.find_first_not_of(".#") != std::string::npos) {
      return fail("expected a glyph row of '#' and '.', a \"glyph\" line or a comment");
    }
    if (font->empty()) return fail("a row before the first \"glyph\" line");
    Bitmap& rows = font->back().rows;
    if (!rows.empty() && line.size() != rows[0].size()) {
      return fail("this row is " + std::to_string(line.size()) + " wide, the glyph's first row " +
                  std::to_string(rows[0].size()));
    }
    if (line.size() > static_cast<std::size_t>(kMaxWidth))
      return fail("a glyph is at most 15 wide");
    if (rows.size() == static_cast<std::size_t>(kInkRows))
      return fail("a glyph is at most 15 rows high");
    rows.push_back(line);
  }
  if (!has_rows()) return fail("the last glyph has no rows");
  return true;
}

void DrawFont(const std::vector<FontGlyph>& font) {
  for (const FontGlyph& glyph : font) DrawGlyph(*FindCell(glyph.character), glyph);
  DrawDot(*FindCell('$'), kRedDotFirst);
  DrawDot(*FindCell('@'), kGreenDotFirst);
  DrawDot(*FindCell('#'), kBlueDotFirst);
}

}  // namespace artwork::draw
