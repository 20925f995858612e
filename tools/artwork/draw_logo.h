// SPDX-License-Identifier: GPL-2.0-or-later
// The logo: four slanted chrome letters rendered onto the panel, and the glints on them.
#pragma once

namespace artwork::draw {

// Draws the whole logo panel: the plate (draw_panel.h) with the logo standing on it, its sides,
// outline and drop shadow, averaged over 4x4 samples a pixel and mapped onto the logo's ramps.
void DrawLogoPanel();

// Two small star glints on the letters.
void DrawGlints();

}  // namespace artwork::draw
