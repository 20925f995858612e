// SPDX-License-Identifier: GPL-2.0-or-later
// The palette's ramps, chosen by hand.

#include "draw_palette.h"

#include <array>
#include <vector>

namespace artwork::draw {

namespace {

constexpr std::array<int, 16> kGreyLevels = {59, 56, 52, 49, 45, 42, 39, 35,
                                             32, 28, 25, 22, 18, 15, 11, 8};

void Ramp(int first, int count, const std::vector<Stop>& stops) {
  for (int i = 0; i < count; ++i) {
    SetEntry(first + i, Sample(stops, count == 1 ? 0.0 : static_cast<double>(i) / (count - 1)));
  }
}

}  // namespace

int Grey(int level) {
  return artwork::kGreyFirst + level;
}

Colour GreyColour(int level) {
  const double v = kGreyLevels[static_cast<std::size_t>(level)];
  return {v, v, v};
}

void MakePalette() {
  for (int i = 0; i < 16; ++i) {
    const auto& c = artwork::kTextColours[static_cast<std::size_t>(i)];
    SetEntry(i, {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])});
  }
  for (int i = 0; i < 16; ++i) SetEntry(Grey(i), GreyColour(i));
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

}  // namespace artwork::draw
