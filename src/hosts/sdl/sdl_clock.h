// SPDX-License-Identifier: GPL-2.0-or-later
// The window's clock: the monotonic clock, counted from when the window opened. The seam's
// Now and sleeps (platform/backend.h) run on it.
#pragma once

namespace hosts::sdl {

// Starts the clock at 0 (when the window has opened).
void StartClock();

}  // namespace hosts::sdl
