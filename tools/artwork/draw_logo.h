// SPDX-License-Identifier: GPL-2.0-or-later
// The logo: four slanted chrome letters rendered onto the panel, and the glints on them.
#pragma once

#include <vector>

#include "draw_canvas.h"
#include "draw_shape.h"

namespace artwork::draw {

// The logo's letters (0 V, 1 O, 2 R, 3 N), upright on their 48 x 72 grid.
std::vector<Polygon> LogoLetter(int index);

// The logo's italic: x moves right by this much per pixel upward.
inline constexpr double kLogoSlant = 0.16;
// The letters' extrusion: its direction (down and right) and its length over their height.
inline constexpr Point kDepthDir = {0.55, 0.835};
inline constexpr double kDepthOverHeight = 7.0 / 78.0;

// Where the letters stand: the top and height of their face, in pixels, and the width of the rim
// that catches the light.
struct LogoFrame {
  double top, height, rim;
};

// The chrome of the face at (x, y): sky above the horizon, ground below, a bevelled rim lit from
// the top left.
Colour LogoFaceColour(const Shape& letters, const LogoFrame& frame, double x, double y);

// The letters' side behind the face point `face`: shaded by which way the outline faces there,
// darker further back (`back`, 0 at the face .. 1 at the back).
Colour LogoSideColour(const Shape& letters, Point face, double back);

// Draws the whole logo panel: the plate (draw_panel.h) with the logo standing on it, its sides,
// outline and drop shadow, averaged over 4x4 samples a pixel and mapped onto the logo's ramps.
void DrawLogoPanel();

// Two small star glints on the letters.
void DrawGlints();

}  // namespace artwork::draw
