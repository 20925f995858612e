// SPDX-License-Identifier: GPL-2.0-or-later
// The logo panel's plate and what is cut into it.
#pragma once

#include "draw_canvas.h"

namespace artwork::draw {

// The plate's own grey at a pixel of the panel, before anything stands on it: brushed metal
// with a bevelled rim and a groove below the logo.
Colour PanelColour(int x, int y);

// Four screws and two engraved lines of small lettering.
void DrawPanelDetails();

}  // namespace artwork::draw
