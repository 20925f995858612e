// SPDX-License-Identifier: GPL-2.0-or-later
// The picture's palette: which entries hold what, and the hand-made ramps that fill them.
#pragma once

#include "draw_canvas.h"

namespace artwork::draw {

// Palette map:
//   0..15    the text colours          16..31   grey ramp, light to dark
//   32..47   logo face, upper (sky)     48..63   logo face, lower (ground)
//   64..79   logo depth                 80..95   logo outline and rim light
//   96..111  steel blue (panel detail)  112..126 font, one entry per cell row
//   127      font shadow                128..135 lower-case letters
//   136..143 red dot    144..151 green dot    152..159 blue dot
//   160..223 level meter (the show writes these)    224..254 black    255 white
inline constexpr int kSkyFirst = 32;
inline constexpr int kGroundFirst = 48;
inline constexpr int kDepthFirst = 64;
inline constexpr int kRimFirst = 80;
inline constexpr int kSteelFirst = 96;
inline constexpr int kFontShadow = 127;
inline constexpr int kLowerFirst = 128;
inline constexpr int kRedDotFirst = 136;
inline constexpr int kGreenDotFirst = 144;
inline constexpr int kBlueDotFirst = 152;

// The grey ramp's entry and colour at a level, 0 lightest .. 15 darkest.
int Grey(int level);
Colour GreyColour(int level);

// Fills every entry of the palette.
void MakePalette();

}  // namespace artwork::draw
