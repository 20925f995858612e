// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas and the palette being drawn, and the drawing primitives.

#include "draw_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace artwork::draw {

namespace {

// Canvas and palette start zeroed and are shared by all the functions below, so the order of calls
// matters: a later Put replaces an earlier pixel, and Nearest or EntryColour sees only entries
// already set.
std::array<std::uint8_t, 64000> canvas{};
std::array<std::array<int, 3>, 256> palette{};

int Clamp63(double v) {
  return std::clamp(static_cast<int>(std::lround(v)), 0, 63);
}

}  // namespace

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(const Colour& a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}

void Put(int x, int y, int entry) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  canvas[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(entry);
}

// Unlike Put, this has no bounds check: the caller must keep x in 0..319 and y in 0..199.
int Get(int x, int y) {
  return canvas[static_cast<std::size_t>(y * kWidth + x)];
}

// Stores the rounded components, so EntryColour may return a slightly different colour from the
// one given here.
void SetEntry(int entry, const Colour& c) {
  palette[static_cast<std::size_t>(entry)] = {Clamp63(c.r), Clamp63(c.g), Clamp63(c.b)};
}

Colour EntryColour(int entry) {
  const auto& p = palette[static_cast<std::size_t>(entry)];
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// Needs at least one stop, in ascending order; t beyond either end takes the end colour. Two stops
// at one position make a hard step without dividing by zero, since the earlier one catches a t
// equal to both.
Colour Sample(const std::vector<Stop>& stops, double t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const double u = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(stops[i - 1].colour, stops[i].colour, u);
    }
  }
  return stops.back().colour;
}

int Nearest(const Colour& c, const std::vector<int>& entries) {
  int best = entries.front();
  double best_d = 1e30;
  for (int e : entries) {
    const Colour p = EntryColour(e);
    const double dr = c.r - p.r;
    const double dg = c.g - p.g;
    const double db = c.b - p.b;
    const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    // The strict comparison keeps the earliest entry on a tie, so the order of the set matters.
    if (d < best_d) {
      best_d = d;
      best = e;
    }
  }
  return best;
}

std::vector<int> Entries(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int> out;
  for (const auto& [first, last] : ranges) {
    for (int e = first; e <= last; ++e) out.push_back(e);
  }
  return out;
}

// Returning false outside lets DrawGlyph test the up-left neighbour at column or row -1 for its
// shadow.
bool Ink(const Bitmap& pattern, int col, int row) {
  if (row < 0 || row >= static_cast<int>(pattern.size())) return false;
  const std::string& line = pattern[static_cast<std::size_t>(row)];
  if (col < 0 || col >= static_cast<int>(line.size())) return false;
  return line[static_cast<std::size_t>(col)] == '#';
}

Block DrawnBlock() {
  Block block{};
  std::copy(canvas.begin(), canvas.end(), block.begin() + picture::kPictureOffset);
  for (int e = 0; e < 256; ++e) {
    for (int c = 0; c < 3; ++c) {
      // Three bytes an entry: entry 16's green goes to byte 16 * 3 + 1 = 49 of the palette.
      block[picture::kArtPaletteOffset + static_cast<std::size_t>(e * 3 + c)] =
          static_cast<std::uint8_t>(
              palette[static_cast<std::size_t>(e)][static_cast<std::size_t>(c)]);
    }
  }
  return block;
}

}  // namespace artwork::draw
