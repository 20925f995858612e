// SPDX-License-Identifier: GPL-2.0-or-later
// The drawing program's canvas and palette, and the small tools that every part draws with.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "artwork_check.h"

namespace artwork::draw {

struct Colour {
  double r, g, b;  // 6-bit DAC units, 0..63
};

Colour Mix(const Colour& a, const Colour& b, double t);
Colour Scale(const Colour& a, double k);

// The canvas: the 320x200 picture, one palette entry a pixel. Put ignores a pixel outside it.
void Put(int x, int y, int entry);
int Get(int x, int y);

// The palette: components are rounded and held to 0..63.
void SetEntry(int entry, const Colour& c);
Colour EntryColour(int entry);

// A gradient through key colours at positions 0..1.
struct Stop {
  double at;
  Colour colour;
};
Colour Sample(const std::vector<Stop>& stops, double t);

// The entry nearest to c among a set, by a weighted distance that follows the eye's
// sensitivity; and the entries of inclusive ranges, in order.
int Nearest(const Colour& c, const std::vector<int>& entries);
std::vector<int> Entries(std::initializer_list<std::pair<int, int>> ranges);

// A pixel pattern, one string a row, top first; '.' marks no pixel.
using Bitmap = std::vector<std::string>;

// True if the pattern has a '#' at (col, row); false outside it.
bool Ink(const Bitmap& pattern, int col, int row);

// Calls mark(col, row, character) for every pixel of the pattern that is not '.', row by row.
template <typename Mark>
void ForEachMark(const Bitmap& pattern, Mark mark) {
  for (int row = 0; row < static_cast<int>(pattern.size()); ++row) {
    const std::string& line = pattern[static_cast<std::size_t>(row)];
    for (int col = 0; col < static_cast<int>(line.size()); ++col) {
      const char p = line[static_cast<std::size_t>(col)];
      if (p != '.') mark(col, row, p);
    }
  }
}

// The canvas and the palette as an artwork block (the scroll text left zero).
Block DrawnBlock();

}  // namespace artwork::draw
