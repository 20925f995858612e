// SPDX-License-Identifier: GPL-2.0-or-later
// draw-artwork: draws the picture (logo panel, level-meter box, tag piece, the font and the
// ornaments) and its palette, checks the result and writes it as an indexed PNG.
//
//   draw-artwork OUTPUT.png
//
// Everything here is drawn from code: the palette ramps are chosen by hand, the logo is
// rendered from polygons with supersampling and mapped onto those ramps, the font and the small
// lettering are pixel bitmaps.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "artwork_check.h"
#include "png_io.h"

namespace {

using artwork::kHeight;
using artwork::kWidth;

// ---------------------------------------------------------------------------------------------
// Canvas and palette

struct Colour {
  double r, g, b;  // 6-bit DAC units, 0..63
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(const Colour& a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}

std::array<std::uint8_t, 64000> canvas{};
std::array<std::array<int, 3>, 256> palette{};

void Put(int x, int y, int entry) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  canvas[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(entry);
}

int Get(int x, int y) {
  return canvas[static_cast<std::size_t>(y * kWidth + x)];
}

int Clamp63(double v) {
  return std::clamp(static_cast<int>(std::lround(v)), 0, 63);
}

void SetEntry(int entry, const Colour& c) {
  palette[static_cast<std::size_t>(entry)] = {Clamp63(c.r), Clamp63(c.g), Clamp63(c.b)};
}

Colour EntryColour(int entry) {
  const auto& p = palette[static_cast<std::size_t>(entry)];
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// A gradient through key colours at positions 0..1.
struct Stop {
  double at;
  Colour colour;
};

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

void Ramp(int first, int count, const std::vector<Stop>& stops) {
  for (int i = 0; i < count; ++i) {
    SetEntry(first + i, Sample(stops, count == 1 ? 0.0 : static_cast<double>(i) / (count - 1)));
  }
}

// Palette map:
//   0..15    the text colours          16..31   grey ramp, light to dark
//   32..47   logo face, upper (sky)     48..63   logo face, lower (ground)
//   64..79   logo depth                 80..95   logo outline and rim light
//   96..111  steel blue (panel detail)  112..126 font, one entry per cell row
//   127      font shadow                128..135 lower-case letters
//   136..143 red dot    144..151 green dot    152..159 blue dot
//   160..223 level meter (the show writes these)    224..254 black    255 white
constexpr int kSkyFirst = 32;
constexpr int kGroundFirst = 48;
constexpr int kDepthFirst = 64;
constexpr int kRimFirst = 80;
constexpr int kSteelFirst = 96;
constexpr int kFontShadow = 127;
constexpr int kLowerFirst = 128;
constexpr int kRedDotFirst = 136;
constexpr int kGreenDotFirst = 144;
constexpr int kBlueDotFirst = 152;

constexpr std::array<int, 16> kGreyLevels = {59, 56, 52, 49, 45, 42, 39, 35,
                                             32, 28, 25, 22, 18, 15, 11, 8};

int Grey(int level) {
  return artwork::kGreyFirst + level;
}  // 0 lightest .. 15 darkest

void MakePalette() {
  for (int i = 0; i < 16; ++i) {
    const auto& c = artwork::kTextColours[static_cast<std::size_t>(i)];
    palette[static_cast<std::size_t>(i)] = {c[0], c[1], c[2]};
  }
  for (int i = 0; i < 16; ++i) {
    const double v = kGreyLevels[static_cast<std::size_t>(i)];
    SetEntry(artwork::kGreyFirst + i, {v, v, v});
  }
  // Chrome face: a deep blue sky brightening to a white horizon, then dark earth rising to gold.
  Ramp(kSkyFirst, 16,
       {{0.0, {6, 10, 30}}, {0.35, {14, 30, 54}}, {0.7, {36, 52, 63}}, {1.0, {60, 63, 63}}});
  Ramp(kGroundFirst, 16,
       {{0.0, {14, 6, 2}}, {0.3, {34, 16, 4}}, {0.65, {56, 36, 10}}, {1.0, {63, 58, 36}}});
  // Depth: the letters' sides, from near black to a cold violet blue.
  Ramp(kDepthFirst, 16, {{0.0, {2, 2, 8}}, {0.5, {12, 12, 30}}, {1.0, {30, 30, 52}}});
  // Outline and rim: near-black blue into a pale cyan rim light.
  Ramp(kRimFirst, 16, {{0.0, {1, 1, 4}}, {0.4, {8, 10, 20}}, {1.0, {44, 56, 63}}});
  // Steel blue for small details of the panel.
  Ramp(kSteelFirst, 16, {{0.0, {52, 56, 63}}, {0.5, {24, 30, 42}}, {1.0, {6, 8, 14}}});
  // The font: a red metal, bright at the top, a dark band above a golden horizon, then deep red.
  const std::array<Colour, 15> font = {{{63, 60, 52},
                                        {63, 48, 38},
                                        {63, 36, 26},
                                        {61, 26, 16},
                                        {55, 17, 9},
                                        {46, 10, 5},
                                        {36, 5, 3},
                                        {63, 44, 14},
                                        {62, 33, 8},
                                        {58, 24, 5},
                                        {52, 17, 4},
                                        {46, 12, 3},
                                        {40, 8, 2},
                                        {33, 5, 2},
                                        {26, 3, 2}}};
  for (int r = 0; r < 15; ++r)
    SetEntry(artwork::kFontRampFirst + r, font[static_cast<std::size_t>(r)]);
  SetEntry(kFontShadow, {16, 2, 4});
  // Lower-case letters: pale gold to amber.
  Ramp(kLowerFirst, 8, {{0.0, {63, 63, 44}}, {0.5, {63, 50, 16}}, {1.0, {48, 26, 4}}});
  // The three dots: dark rim to highlight.
  Ramp(kRedDotFirst, 8,
       {{0.0, {14, 0, 0}}, {0.6, {54, 6, 4}}, {0.85, {63, 30, 24}}, {1.0, {63, 60, 58}}});
  Ramp(kGreenDotFirst, 8,
       {{0.0, {0, 12, 2}}, {0.6, {6, 50, 10}}, {0.85, {30, 63, 32}}, {1.0, {58, 63, 58}}});
  Ramp(kBlueDotFirst, 8,
       {{0.0, {0, 2, 16}}, {0.6, {6, 16, 58}}, {0.85, {30, 44, 63}}, {1.0, {58, 60, 63}}});
  // The meter's entries: the show blacks them and lights them itself; the picture file keeps
  // a green ramp so that the box reads in an image viewer too.
  for (int bar = 1; bar <= 8; ++bar) {
    for (int step = 0; step < 8; ++step) {
      SetEntry(artwork::MeterEntry(bar, step), {0, 20.0 + 6.0 * step, 0});
    }
  }
  for (int entry = 224; entry < 255; ++entry) SetEntry(entry, {0, 0, 0});
  SetEntry(255, {63, 63, 63});
}

// Nearest entry among a set, by a weighted distance that follows the eye's sensitivity.
int Nearest(const Colour& c, const std::vector<int>& entries) {
  int best = entries.front();
  double best_d = 1e30;
  for (int e : entries) {
    const Colour p = EntryColour(e);
    const double dr = c.r - p.r;
    const double dg = c.g - p.g;
    const double db = c.b - p.b;
    const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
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

// ---------------------------------------------------------------------------------------------
// Geometry for the logo

struct Point {
  double x, y;
};

using Polygon = std::vector<Point>;

struct Shape {
  std::vector<Polygon> contours;  // filled by the even-odd rule
};

bool Inside(const Shape& shape, double x, double y) {
  bool inside = false;
  for (const Polygon& poly : shape.contours) {
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Point& a = poly[i];
      const Point& b = poly[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

// Distance to the outline; negative inside.
double SignedDistance(const Shape& shape, double x, double y) {
  double best = 1e30;
  for (const Polygon& poly : shape.contours) {
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Point& a = poly[j];
      const Point& b = poly[i];
      const double vx = b.x - a.x;
      const double vy = b.y - a.y;
      const double len2 = vx * vx + vy * vy;
      double t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double dx = x - (a.x + t * vx);
      const double dy = y - (a.y + t * vy);
      best = std::min(best, dx * dx + dy * dy);
    }
  }
  const double d = std::sqrt(best);
  return Inside(shape, x, y) ? -d : d;
}

// Outward normal of the outline near (x, y).
Point Normal(const Shape& shape, double x, double y) {
  const double h = 0.35;
  const double gx = SignedDistance(shape, x + h, y) - SignedDistance(shape, x - h, y);
  const double gy = SignedDistance(shape, x, y + h) - SignedDistance(shape, x, y - h);
  const double len = std::sqrt(gx * gx + gy * gy);
  if (len < 1e-9) return {0, -1};
  return {gx / len, gy / len};
}

// The four letters, drawn on a 48 x 72 grid each, upright.
std::vector<Polygon> LetterV() {
  return {{{0, 0}, {15, 0}, {24, 49}, {33, 0}, {48, 0}, {32, 72}, {16, 72}}};
}

std::vector<Polygon> LetterO() {
  return {{{11, 0}, {37, 0}, {48, 11}, {48, 61}, {37, 72}, {11, 72}, {0, 61}, {0, 11}},
          {{19, 15}, {29, 15}, {33, 19}, {33, 53}, {29, 57}, {19, 57}, {15, 53}, {15, 19}}};
}

std::vector<Polygon> LetterR() {
  return {{{0, 0},
           {37, 0},
           {48, 11},
           {48, 30},
           {41, 37},
           {48, 44},
           {48, 72},
           {33, 72},
           {33, 49},
           {29, 45},
           {15, 45},
           {15, 72},
           {0, 72}},
          {{15, 15}, {29, 15}, {33, 19}, {33, 26}, {29, 30}, {15, 30}}};
}

std::vector<Polygon> LetterN() {
  return {{{0, 0},
           {15, 0},
           {33, 37},
           {33, 0},
           {48, 0},
           {48, 72},
           {33, 72},
           {15, 35},
           {15, 72},
           {0, 72}}};
}

// Logo placement in picture pixels.
constexpr double kLogoLeft = 14;
constexpr double kLogoTop = 12;
constexpr double kLogoScaleY = 78.0 / 72.0;
constexpr double kLogoLetterStep = 55;
constexpr double kLogoSlant = 0.16;  // italic: x moves right by this much per pixel upward
constexpr double kLogoHeight = 72 * kLogoScaleY;
constexpr double kDepth = 7;                // extrusion length, pixels
constexpr Point kDepthDir = {0.55, 0.835};  // extrusion direction (down and right)

Shape MakeLogo() {
  Shape logo;
  const std::vector<Polygon> letters[4] = {LetterV(), LetterO(), LetterR(), LetterN()};
  for (int i = 0; i < 4; ++i) {
    for (const Polygon& poly : letters[i]) {
      Polygon placed;
      for (const Point& p : poly) {
        const double y = kLogoTop + p.y * kLogoScaleY;
        const double x =
            kLogoLeft + i * kLogoLetterStep + p.x + (kLogoTop + kLogoHeight - y) * kLogoSlant;
        placed.push_back({x, y});
      }
      logo.contours.push_back(placed);
    }
  }
  return logo;
}

// ---------------------------------------------------------------------------------------------
// The logo panel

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

// The panel's own grey at a pixel, before anything stands on it: a plate with a bevelled rim.
Colour PanelColour(int x, int y) {
  const int w = kPanel.x1;
  const int h = kPanel.y1;
  const int from_left = x;
  const int from_top = y;
  const int from_right = w - x;
  const int from_bottom = h - y;
  const int edge = std::min({from_left, from_top, from_right, from_bottom});
  auto grey = [](int level) {
    const double v = kGreyLevels[static_cast<std::size_t>(level)];
    return Colour{v, v, v};
  };
  if (edge == 0) return grey(15);  // outer line
  if (edge <= 3) {
    // Bevel: lit from the top left. Corners split along the diagonal.
    const bool lit =
        (from_top <= 3 && from_top <= from_right) || (from_left <= 3 && from_left <= from_bottom);
    const bool top_or_left = lit;
    if (top_or_left) return grey(edge == 1 ? 1 : edge == 2 ? 3 : 5);
    return grey(edge == 1 ? 13 : edge == 2 ? 11 : 9);
  }
  if (edge == 4) return grey(from_top == 4 || from_left == 4 ? 9 : 5);  // inner groove
  // A groove across the plate below the logo.
  if (y == kGrooveRow && x >= 8 && x <= w - 8) return grey(10);
  if (y == kGrooveRow + 1 && x >= 8 && x <= w - 8) return grey(4);
  return grey(7 + Brush(x, y));
}

void DrawPanel(const Shape& logo) {
  constexpr int kSS = 4;  // samples per pixel along each axis
  const int w = kPanel.x1 + 1;
  const int h = kPanel.y1 + 1;
  const int sw = w * kSS;
  const int sh = h * kSS;
  // Face coverage at sample resolution.
  std::vector<std::uint8_t> face(static_cast<std::size_t>(sw * sh));
  for (int sy = 0; sy < sh; ++sy) {
    for (int sx = 0; sx < sw; ++sx) {
      const double x = (sx + 0.5) / kSS;
      const double y = (sy + 0.5) / kSS;
      face[static_cast<std::size_t>(sy * sw + sx)] = Inside(logo, x, y) ? 1 : 0;
    }
  }
  auto face_at = [&](int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return false;
    return face[static_cast<std::size_t>(sy * sw + sx)] != 0;
  };
  // Depth: the distance back along the extrusion to the face, for samples behind the face.
  const int steps = static_cast<int>(kDepth * kSS);
  std::vector<int> depth(static_cast<std::size_t>(sw * sh), -1);
  for (int sy = 0; sy < sh; ++sy) {
    for (int sx = 0; sx < sw; ++sx) {
      for (int t = 0; t <= steps; ++t) {
        const int qx = static_cast<int>(std::lround(sx - t * kDepthDir.x));
        const int qy = static_cast<int>(std::lround(sy - t * kDepthDir.y));
        if (face_at(qx, qy)) {
          depth[static_cast<std::size_t>(sy * sw + sx)] = t;
          break;
        }
      }
    }
  }
  auto solid_at = [&](int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return false;
    return depth[static_cast<std::size_t>(sy * sw + sx)] >= 0;
  };
  // Drop shadow: coverage of the solid logo, shifted and softened, per pixel.
  std::vector<double> solid_cover(static_cast<std::size_t>(w * h), 0.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int n = 0;
      for (int j = 0; j < kSS; ++j)
        for (int i = 0; i < kSS; ++i) n += solid_at(x * kSS + i, y * kSS + j) ? 1 : 0;
      solid_cover[static_cast<std::size_t>(y * w + x)] = n / double(kSS * kSS);
    }
  }
  constexpr int kShadowDx = 5;
  constexpr int kShadowDy = 6;
  constexpr int kBlur = 1;
  std::vector<double> shadow(static_cast<std::size_t>(w * h), 0.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      int n = 0;
      for (int dy = -kBlur; dy <= kBlur; ++dy) {
        for (int dx = -kBlur; dx <= kBlur; ++dx) {
          const int qx = x - kShadowDx + dx;
          const int qy = y - kShadowDy + dy;
          ++n;
          if (qx >= 0 && qy >= 0 && qx < w && qy < h)
            sum += solid_cover[static_cast<std::size_t>(qy * w + qx)];
        }
      }
      shadow[static_cast<std::size_t>(y * w + x)] = sum / n;
    }
  }

  const Point light = {-0.6, -0.8};  // towards the light: up and left
  const std::vector<int> logo_entries = Entries({{0, 0}, {16, 31}, {32, 95}});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Colour sum{0, 0, 0};
      const double shade = 1.0 - 0.5 * shadow[static_cast<std::size_t>(y * w + x)];
      const Colour under = Scale(PanelColour(x, y), shade);
      for (int j = 0; j < kSS; ++j) {
        for (int i = 0; i < kSS; ++i) {
          const int sx = x * kSS + i;
          const int sy = y * kSS + j;
          const int t = depth[static_cast<std::size_t>(sy * sw + sx)];
          const double px = (sx + 0.5) / kSS;
          const double py = (sy + 0.5) / kSS;
          Colour c = under;
          if (t == 0) {
            // Face: chrome by height, with a bevelled rim lit from the top left.
            const double v = std::clamp((py - kLogoTop) / kLogoHeight, 0.0, 1.0);
            const double horizon = 0.52;
            if (v < horizon) {
              c = Sample({{0.0, EntryColour(kSkyFirst + 0)},
                          {0.5, EntryColour(kSkyFirst + 7)},
                          {1.0, EntryColour(kSkyFirst + 15)}},
                         v / horizon);
            } else {
              c = Sample({{0.0, EntryColour(kGroundFirst + 0)},
                          {0.4, EntryColour(kGroundFirst + 6)},
                          {1.0, EntryColour(kGroundFirst + 15)}},
                         (v - horizon) / (1 - horizon));
            }
            const double inside = -SignedDistance(logo, px, py);
            if (inside < 2.2) {
              const Point n = Normal(logo, px, py);
              const double facing = -(n.x * light.x + n.y * light.y);  // >0: faces away
              if (facing < -0.2) c = Mix(c, {63, 63, 63}, 0.55);
              if (facing > 0.2) c = Scale(c, 0.55);
            }
          } else if (t > 0) {
            // Side: shaded by which way the edge faces, darker further back.
            const int qx = static_cast<int>(std::lround(sx - t * kDepthDir.x));
            const int qy = static_cast<int>(std::lround(sy - t * kDepthDir.y));
            const Point n = Normal(logo, (qx + 0.5) / kSS, (qy + 0.5) / kSS);
            const double lit = std::clamp(0.55 + 0.45 * (n.x * 0.9 - n.y * 0.3), 0.0, 1.0);
            const double back = static_cast<double>(t) / steps;
            const Colour side = Sample(
                {{0.0, EntryColour(kDepthFirst + 1)}, {1.0, EntryColour(kDepthFirst + 15)}}, lit);
            c = Scale(side, 1.0 - 0.45 * back);
          }
          // Outline: solid samples next to the panel.
          if (t >= 0) {
            bool edge = false;
            for (int dy = -kSS; dy <= kSS && !edge; dy += kSS / 2) {
              for (int dx = -kSS; dx <= kSS && !edge; dx += kSS / 2) {
                if (!solid_at(sx + dx, sy + dy)) edge = true;
              }
            }
            if (edge) c = EntryColour(kRimFirst + 1);
          }
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      }
      const Colour avg = Scale(sum, 1.0 / (kSS * kSS));
      Put(x, y, Nearest(avg, logo_entries));
    }
  }
}

// A small glint: a four-pointed star centred on (cx, cy).
void Glint(int cx, int cy, int arm) {
  Put(cx, cy, 15);
  for (int d = 1; d <= arm; ++d) {
    const int e = d == 1 ? 15 : d == 2 ? kSkyFirst + 15 : kSkyFirst + 12;
    Put(cx - d, cy, e);
    Put(cx + d, cy, e);
    Put(cx, cy - d, e);
    Put(cx, cy + d, e);
  }
  Put(cx - 1, cy - 1, kSkyFirst + 13);
  Put(cx + 1, cy - 1, kSkyFirst + 13);
  Put(cx - 1, cy + 1, kSkyFirst + 13);
  Put(cx + 1, cy + 1, kSkyFirst + 13);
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

// ---------------------------------------------------------------------------------------------
// Bitmaps

using Bitmap = std::vector<std::string>;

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
    const int gw = static_cast<int>((*g)[0].size());
    for (int r = 0; r < 7; ++r) {
      for (int col = 0; col < gw; ++col) {
        if ((*g)[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] != '#') continue;
        if (Get(x + col + 1, y + r + 1) == Grey(7)) Put(x + col + 1, y + r + 1, Grey(3));
      }
    }
    for (int r = 0; r < 7; ++r) {
      for (int col = 0; col < gw; ++col) {
        if ((*g)[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] == '#') {
          Put(x + col, y + r, Grey(12));
        }
      }
    }
    x += gw + 1;
  }
}

// The scroller font, 16 rows by up to 13 columns; the glyph's ink stands in rows 0..13 and is
// centred in its cell. Each row takes the font ramp's entry for that row.
struct FontGlyph {
  char character;
  Bitmap rows;
};

const std::vector<FontGlyph>& Font() {
  // clang-format off
  static const std::vector<FontGlyph> kFont = {
      {'A', {
          "..########..",
          ".##########.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "############",
          "############",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
      }},
      {'B', {
          "##########..",
          "###########.",
          "###......###",
          "###......###",
          "###......###",
          "###.....###.",
          "##########..",
          "###########.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###########.",
          "##########..",
      }},
      {'C', {
          "..##########",
          ".###########",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          ".###########",
          "..##########",
      }},
      {'D', {
          "#########...",
          "##########..",
          "###.....###.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###.....###.",
          "##########..",
          "#########...",
      }},
      {'E', {
          "############",
          "############",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "#########...",
          "#########...",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "############",
          "############",
      }},
      {'F', {
          "############",
          "############",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "#########...",
          "#########...",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
      }},
      {'G', {
          "..##########",
          ".###########",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###...######",
          "###...######",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          ".###########",
          "..#########.",
      }},
      {'H', {
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "############",
          "############",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
      }},
      {'I', {
          "#######",
          "#######",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "..###..",
          "#######",
          "#######",
      }},
      {'J', {
          "....########",
          "....########",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          ".##########.",
          "..########..",
      }},
      {'K', {
          "###.....####",
          "###....####.",
          "###...####..",
          "###..####...",
          "###.####....",
          "#######.....",
          "######......",
          "#######.....",
          "###.####....",
          "###..####...",
          "###...####..",
          "###....####.",
          "###.....####",
          "###......###",
      }},
      {'L', {
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "############",
          "############",
      }},
      {'M', {
          "###.......###",
          "####.....####",
          "#####...#####",
          "######.######",
          "###.#####.###",
          "###..###..###",
          "###...#...###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
      }},
      {'N', {
          "###......###",
          "####.....###",
          "#####....###",
          "######...###",
          "###.###..###",
          "###.###..###",
          "###..###.###",
          "###..###.###",
          "###...######",
          "###...######",
          "###....#####",
          "###.....####",
          "###......###",
          "###......###",
      }},
      {'O', {
          "..########..",
          ".##########.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          ".##########.",
          "..########..",
      }},
      {'P', {
          "##########..",
          "###########.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###########.",
          "##########..",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
      }},
      {'Q', {
          "..########..",
          ".##########.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###..##..###",
          "###...#####.",
          "###....####.",
          ".###########",
          "..#######.##",
      }},
      {'R', {
          "##########..",
          "###########.",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###########.",
          "##########..",
          "###...###...",
          "###....###..",
          "###.....###.",
          "###......###",
          "###......###",
          "###......###",
      }},
      {'S', {
          "..##########",
          ".###########",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          ".##########.",
          ".##########.",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          "###########.",
          "##########..",
      }},
      {'T', {
          "############",
          "############",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
      }},
      {'U', {
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          ".##########.",
          "..########..",
      }},
      {'V', {
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          ".###....###.",
          ".###....###.",
          ".###....###.",
          "..###..###..",
          "..###..###..",
          "..########..",
          "...######...",
          "...######...",
          "....####....",
      }},
      {'W', {
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###...#...###",
          "###..###..###",
          "###.#####.###",
          "######.######",
          "#####...#####",
          "####.....####",
          "###.......###",
      }},
      {'X', {
          "###......###",
          "###......###",
          ".###....###.",
          "..###..###..",
          "...######...",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "...######...",
          "..###..###..",
          ".###....###.",
          "###......###",
          "###......###",
      }},
      {'Y', {
          "###......###",
          "###......###",
          "###......###",
          ".###....###.",
          "..###..###..",
          "...######...",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
          "....####....",
      }},
      {'Z', {
          "############",
          "############",
          "........####",
          ".......####.",
          "......####..",
          ".....####...",
          "....####....",
          "...####.....",
          "..####......",
          ".####.......",
          "####........",
          "###.........",
          "############",
          "############",
      }},
      {'0', {
          "..######..",
          ".########.",
          "###....###",
          "###...####",
          "###...####",
          "###..#####",
          "###.###.##",
          "##.###.###",
          "#####..###",
          "####...###",
          "####...###",
          "###....###",
          ".########.",
          "..######..",
      }},
      {'1', {
          "...####.",
          "..#####.",
          ".######.",
          "....###.",
          "....###.",
          "....###.",
          "....###.",
          "....###.",
          "....###.",
          "....###.",
          "....###.",
          "....###.",
          ".#######",
          ".#######",
      }},
      {'2', {
          ".##########.",
          "############",
          "###......###",
          ".........###",
          ".........###",
          ".........###",
          ".##########.",
          "##########..",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "############",
          "############",
      }},
      {'3', {
          "###########.",
          "############",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          "....#######.",
          "....#######.",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          "############",
          "###########.",
      }},
      {'4', {
          "###.....###.",
          "###.....###.",
          "###.....###.",
          "###.....###.",
          "###.....###.",
          "###.....###.",
          "############",
          "############",
          "........###.",
          "........###.",
          "........###.",
          "........###.",
          "........###.",
          "........###.",
      }},
      {'5', {
          "############",
          "############",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###########.",
          "############",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          "############",
          "###########.",
      }},
      {'6', {
          ".###########",
          "############",
          "###.........",
          "###.........",
          "###.........",
          "###.........",
          "###########.",
          "############",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "############",
          ".##########.",
      }},
      {'7', {
          "############",
          "############",
          ".........###",
          "........###.",
          ".......###..",
          "......###...",
          ".....###....",
          ".....###....",
          ".....###....",
          ".....###....",
          ".....###....",
          ".....###....",
          ".....###....",
          ".....###....",
      }},
      {'8', {
          ".##########.",
          "############",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          ".##########.",
          "############",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "############",
          ".##########.",
      }},
      {'9', {
          ".##########.",
          "############",
          "###......###",
          "###......###",
          "###......###",
          "###......###",
          "############",
          ".###########",
          ".........###",
          ".........###",
          ".........###",
          ".........###",
          "############",
          "###########.",
      }},
      {'.', {
          "...",
          "...",
          "...",
          "...",
          "...",
          "...",
          "...",
          "...",
          "...",
          "...",
          "...",
          "###",
          "###",
          "###",
      }},
      {'!', {
          "###",
          "###",
          "###",
          "###",
          "###",
          "###",
          "###",
          "###",
          "###",
          "...",
          "...",
          "###",
          "###",
          "###",
      }},
      {'-', {
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "########",
          "########",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
      }},
      {'+', {
          "..........",
          "..........",
          "..........",
          "....###...",
          "....###...",
          "....###...",
          "##########",
          "##########",
          "....###...",
          "....###...",
          "....###...",
          "..........",
          "..........",
          "..........",
      }},
      // Ornaments in the same style.
      {'<', {
          "..##...##.",
          ".##...##..",
          "###..###..",
          "###..###..",
          "###..###..",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
      }},
      {'>', {
          "..###..###",
          "..###..###",
          "..###..###",
          "..##...##.",
          ".##...##..",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
          "..........",
      }},
      {'[', {
          "######",
          "######",
          "###...",
          "###...",
          "###...",
          "###...",
          "###...",
          "###...",
          "###...",
          "###...",
          "###...",
          "###...",
          "######",
          "######",
      }},
      {']', {
          "######",
          "######",
          "...###",
          "...###",
          "...###",
          "...###",
          "...###",
          "...###",
          "...###",
          "...###",
          "...###",
          "...###",
          "######",
          "######",
      }},
      {',', {
          "....",
          "....",
          "....",
          "....",
          "....",
          "....",
          "....",
          "....",
          "....",
          "....",
          "....",
          ".###",
          ".###",
          ".###",
          "###.",
      }},
  };
  // clang-format on
  return kFont;
}

const FontGlyph* FindFontGlyph(char c) {
  for (const FontGlyph& g : Font()) {
    if (g.character == c) return &g;
  }
  return nullptr;
}

bool Ink(const Bitmap& b, int col, int row) {
  if (row < 0 || row >= static_cast<int>(b.size())) return false;
  const std::string& line = b[static_cast<std::size_t>(row)];
  if (col < 0 || col >= static_cast<int>(line.size())) return false;
  return line[static_cast<std::size_t>(col)] == '#';
}

// Draws a glyph into the cell at (cx, cy): the ink in the ramp, a one-pixel shadow below and to
// the right in the shadow entry.
void DrawFontGlyph(int cx, int cy, const Bitmap& rows, int ramp_first, int rows_per_entry,
                   int shadow) {
  const int w = static_cast<int>(rows[0].size());
  const int left = (16 - (w + 1)) / 2 + ((16 - (w + 1)) % 2);
  for (int r = 0; r < static_cast<int>(rows.size()) && r < 15; ++r) {
    for (int c = 0; c < w; ++c) {
      if (Ink(rows, c, r)) Put(cx + left + c, cy + r, ramp_first + r / rows_per_entry);
    }
  }
  if (shadow == 0) return;
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c <= w; ++c) {
      if (!Ink(rows, c, r) && Ink(rows, c - 1, r - 1)) Put(cx + left + c, cy + r, shadow);
    }
  }
}

void DrawFont() {
  for (const picture::GlyphCell& cell : picture::kCharacterTable) {
    const FontGlyph* g = FindFontGlyph(cell.character);
    if (g == nullptr) continue;
    DrawFontGlyph(cell.x, cell.y, g->rows, artwork::kFontRampFirst, 1, kFontShadow);
  }
}

// The lower-case letters, rounder and in gold.
void DrawLowerCase() {
  // clang-format off
  const std::array<std::pair<char, Bitmap>, 3> kLower = {{
      {'a', {
          "..........",
          "..........",
          "..........",
          "..........",
          "..######..",
          ".########.",
          ".......###",
          "..########",
          ".#########",
          "###....###",
          "###....###",
          "###...####",
          ".#########",
          "..#####.##",
      }},
      {'d', {
          ".......###",
          ".......###",
          ".......###",
          ".......###",
          "..########",
          ".#########",
          "###....###",
          "###....###",
          "###....###",
          "###....###",
          "###....###",
          "###....###",
          ".#########",
          "..######.#",
      }},
      {'o', {
          "..........",
          "..........",
          "..........",
          "..........",
          "..######..",
          ".########.",
          "###....###",
          "###....###",
          "###....###",
          "###....###",
          "###....###",
          "###....###",
          ".########.",
          "..######..",
      }},
  }};
  // clang-format on
  for (const auto& [ch, rows] : kLower) {
    for (const picture::GlyphCell& cell : picture::kCharacterTable) {
      if (cell.character == ch) DrawFontGlyph(cell.x, cell.y, rows, kLowerFirst, 2, kFontShadow);
    }
  }
}

// A shaded ball in one of the dot ramps, centred in its cell.
void DrawDot(char ch, int ramp_first) {
  for (const picture::GlyphCell& cell : picture::kCharacterTable) {
    if (cell.character != ch) continue;
    const double cx = 7.5;
    const double cy = 7.0;
    const double radius = 5.6;
    for (int y = 0; y < 15; ++y) {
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
}

// ---------------------------------------------------------------------------------------------
// The level-meter box and the tag piece

void DrawMeter() {
  const artwork::Rect& f = artwork::kMeterFrame;
  for (int y = f.y0; y <= f.y1; ++y) {
    for (int x = f.x0; x <= f.x1; ++x) Put(x, y, artwork::kPanelGrey);
  }
  for (int x = f.x0; x < f.x1; ++x) Put(x, f.y0, artwork::kMeterFrameDark);
  for (int y = f.y0; y < f.y1; ++y) Put(f.x0, y, artwork::kMeterFrameDark);
  for (int x = f.x0 + 1; x <= f.x1; ++x) Put(x, f.y1, artwork::kMeterFrameLight);
  for (int y = f.y0 + 1; y <= f.y1; ++y) Put(f.x1, y, artwork::kMeterFrameLight);
  // A second, outer lip so the frame stands out of the plate.
  for (int x = f.x0 - 1; x <= f.x1; ++x) Put(x, f.y0 - 1, Grey(4));
  for (int y = f.y0 - 1; y <= f.y1; ++y) Put(f.x0 - 1, y, Grey(4));
  for (int x = f.x0; x <= f.x1 + 1; ++x) Put(x, f.y1 + 1, Grey(11));
  for (int y = f.y0; y <= f.y1 + 1; ++y) Put(f.x1 + 1, y, Grey(11));
  const artwork::Rect& box = artwork::kMeterBox;
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) Put(x, y, artwork::MeterBoxEntry(x, y));
  }
}

void DrawTag() {
  const artwork::Rect& f = artwork::kTagFrame;
  // The label: a grey frame, lit edge top left, dark inside.
  for (int y = f.y0; y <= f.y1; ++y) {
    for (int x = f.x0; x <= f.x1; ++x) {
      const bool border = y == f.y0 || y == f.y1 || x == f.x0 || x == f.x1;
      if (border) {
        Put(x, y, (y == f.y0 || x == f.x0) ? Grey(2) : Grey(10));
      } else {
        Put(x, y, 0);
      }
    }
  }
  // "VOL" in 4 x 4 letters, each column in the entry that lights it.
  const std::array<std::string, 4> kLettering = {
      "#..#..##..#...",
      "#..#.#..#.#...",
      ".##..#..#.#...",
      ".##...##..####",
  };
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 14; ++c) {
      const int x = artwork::kTagLettering.x0 + c;
      if (kLettering[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#') {
        Put(x, artwork::kTagLettering.y0 + r, artwork::TagLetteringEntry(x));
      }
    }
  }
  // A small note above the label, lit from the top left: 'o' highlight, '#' body, '+' shade.
  // clang-format off
  const std::array<std::string, 10> kNote = {
      "....oooooo",
      "....o####+",
      "....o....#",
      "....o....#",
      "....o....#",
      "..oo#..oo#",
      ".o###+o###",
      ".####+###+",
      "..++...++.",
      "..........",
  };
  // clang-format on
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const char p = kNote[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (p == 'o') Put(266 + c, 112 + r, Grey(0));
      if (p == '#') Put(266 + c, 112 + r, Grey(4));
      if (p == '+') Put(266 + c, 112 + r, Grey(9));
    }
  }
  // Three pixels just left of the tag piece, never shown.
  for (int y = artwork::kStrayPixels.y0; y <= artwork::kStrayPixels.y1; ++y) {
    Put(artwork::kStrayPixels.x0, y, Grey(6));
  }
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
  Glint(30, 14, 4);
  Glint(180, 89, 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw-artwork OUTPUT.png\n");
    return 2;
  }
  MakePalette();
  const Shape logo = MakeLogo();
  DrawPanel(logo);
  DrawPanelDetails();
  DrawMeter();
  DrawTag();
  DrawFont();
  DrawLowerCase();
  DrawDot('$', kRedDotFirst);
  DrawDot('@', kGreenDotFirst);
  DrawDot('#', kBlueDotFirst);

  artwork::Block block{};
  std::copy(canvas.begin(), canvas.end(), block.begin());
  for (int e = 0; e < 256; ++e) {
    for (int c = 0; c < 3; ++c) {
      block[picture::kArtPaletteOffset + static_cast<std::size_t>(e * 3 + c)] =
          static_cast<std::uint8_t>(
              palette[static_cast<std::size_t>(e)][static_cast<std::size_t>(c)]);
    }
  }
  const std::vector<artwork::Finding> findings = artwork::CheckPicture(block);
  for (const artwork::Finding& f : findings) {
    std::fprintf(stderr, "draw-artwork: %s\n", artwork::FormatFinding(f).c_str());
  }
  if (!findings.empty()) return 1;

  artwork::IndexedImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.assign(canvas.begin(), canvas.end());
  image.palette = artwork::BlockPalettePng(block);
  std::string error;
  if (!artwork::WriteIndexedPng(argv[1], image, &error)) {
    std::fprintf(stderr, "draw-artwork: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
