// SPDX-License-Identifier: GPL-2.0-or-later
// The window's icon, drawn by the build from the logo (draw-icons, tools/artwork), the same as the
// desktop's: 64 x 64 pixels of 4 bytes (red, green, blue, alpha), rows from the top.
#pragma once

#include <cstdint>

namespace hosts::sdl {

inline constexpr int kWindowIconSize = 64;
extern const std::uint8_t kWindowIcon[kWindowIconSize * kWindowIconSize * 4];

}  // namespace hosts::sdl
