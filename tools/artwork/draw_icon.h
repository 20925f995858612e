// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon: the logo's first letter, the chrome V with its extrusion and outline, on a
// rounded plate of the panel's grey. Drawn at any size in pixels, and as a scalable drawing with
// the same shapes and colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artwork::draw {

// The icon at size x size pixels: 4 bytes a pixel (RGBA, not premultiplied), rows from the top;
// transparent outside the plate. The palette (draw_palette.h) must be made first.
std::vector<std::uint8_t> RenderIcon(int size);

// The icon as an SVG document of size x size units.
std::string IconSvg(int size);

}  // namespace artwork::draw
