// SPDX-License-Identifier: GPL-2.0-or-later
// The logo panel's plate: brushed grey metal, a bevelled rim, four screws, a groove under the
// logo and two engraved lines of small lettering.

#include "draw_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "draw_palette.h"

namespace artwork::draw {

namespace {

const artwork::Rect kPanel = artwork::kLogoPanel;

constexpr int kGrooveRow = 110;

// Brushed metal: short horizontal streaks a shade lighter or darker than the plate.
int Brush(int x, int y) {
  auto hash = [](unsigned v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
  };
  // Each row is cut into streaks of 6..21 pixels; a few of them differ from the plate.
  const unsigned row = hash(static_cast<unsigned>(y) * 7919U + 17U);
  const int offset = static_cast<int>(row % 23U);
  const int segment = (x + offset) / 16;
  const unsigned h = hash(static_cast<unsigned>(y) * 131U + static_cast<unsigned>(segment) * 977U);
  const int start = static_cast<int>(h % 16U);
  const int length = 6 + static_cast<int>((h >> 8) % 16U);
  const int pos = (x + offset) % 16;
  if (pos < start || pos >= start + length) return 0;
  const unsigned pick = (h >> 16) % 13U;
  if (pick == 0) return -1;
  if (pick == 1) return 1;
  return 0;
}

// A screw head sunk in the panel.
void Screw(int cx, int cy) {
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > 3.4) continue;
      int level;
      if (r > 2.6) {
        level = (dx + dy < 0) ? 11 : 3;  // rim: shadowed top left, lit bottom right
      } else {
        level = (dx + dy < 0) ? 3 : (dx + dy > 1 ? 10 : 6);
      }
      Put(cx + dx, cy + dy, Grey(level));
    }
  }
  // Slot, at a slant.
  Put(cx - 1, cy + 1, Grey(14));
  Put(cx, cy, Grey(14));
  Put(cx + 1, cy - 1, Grey(14));
  Put(cx, cy + 1, Grey(1));
  Put(cx + 1, cy, Grey(1));
}

// The small engraving font, 5 x 7.
const Bitmap* SmallGlyph(char c) {
  static const std::array<std::pair<char, Bitmap>, 30> kSmall = {{
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'G', {".####", "#....", "#....", "#..##", "#...#", "#...#", ".####"}},
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
      {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
      {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
      {'-', {"...", "...", "...", "###", "...", "...", "..."}},
      {'.', {".", ".", ".", ".", ".", ".", "#"}},
      {' ', {"..", "..", "..", "..", "..", "..", ".."}},
  }};
  for (const auto& [ch, bitmap] : kSmall) {
    if (ch == c) return &bitmap;
  }
  return nullptr;
}

int SmallTextWidth(const std::string& text) {
  int w = 0;
  for (char c : text) {
    const Bitmap* g = SmallGlyph(c);
    if (g != nullptr) w += static_cast<int>((*g)[0].size()) + 1;
  }
  return w > 0 ? w - 1 : 0;
}

// Engraved into the panel: the cut is dark, its lower right lip catches the light.
void Engrave(int x, int y, const std::string& text) {
  for (char c : text) {
    const Bitmap* g = SmallGlyph(c);
    if (g == nullptr) continue;
    ForEachMark(*g, [&](int col, int row, char) {
      if (Get(x + col + 1, y + row + 1) == Grey(7)) Put(x + col + 1, y + row + 1, Grey(3));
    });
    ForEachMark(*g, [&](int col, int row, char) { Put(x + col, y + row, Grey(12)); });
    x += static_cast<int>((*g)[0].size()) + 1;
  }
}

}  // namespace

Colour PanelColour(int x, int y) {
  const int w = kPanel.x1;
  const int h = kPanel.y1;
  const int from_left = x;
  const int from_top = y;
  const int from_right = w - x;
  const int from_bottom = h - y;
  const int edge = std::min({from_left, from_top, from_right, from_bottom});
  if (edge == 0) return GreyColour(15);  // outer line
  if (edge <= 3) {
    // Bevel: lit from the top left. Corners split along the diagonal.
    const bool lit =
        (from_top <= 3 && from_top <= from_right) || (from_left <= 3 && from_left <= from_bottom);
    if (lit) return GreyColour(edge == 1 ? 1 : edge == 2 ? 3 : 5);
    return GreyColour(edge == 1 ? 13 : edge == 2 ? 11 : 9);
  }
  if (edge == 4) return GreyColour(from_top == 4 || from_left == 4 ? 9 : 5);  // inner groove
  // A groove across the plate below the logo.
  if (y == kGrooveRow && x >= 8 && x <= w - 8) return GreyColour(10);
  if (y == kGrooveRow + 1 && x >= 8 && x <= w - 8) return GreyColour(4);
  return GreyColour(7 + Brush(x, y));
}

void DrawPanelDetails() {
  Screw(9, 9);
  Screw(kPanel.x1 - 9, 9);
  Screw(9, kPanel.y1 - 9);
  Screw(kPanel.x1 - 9, kPanel.y1 - 9);
  const std::string motto = "QUALITY RELEASES SINCE 1991";
  Engrave(22, 126, motto);
  const std::string line2 = "CODE - GRAPHICS - MUSIC";
  Engrave(22 + (SmallTextWidth(motto) - SmallTextWidth(line2)) / 2, 137, line2);
}

}  // namespace artwork::draw
