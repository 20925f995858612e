// SPDX-License-Identifier: GPL-2.0-or-later
// The window's clock: the real clock (hosts/common/real_clock.h), counted from when the window
// opened. The seam's Now and sleeps (platform/backend.h) run on it.
#pragma once

namespace hosts::sdl {

// Starts the clock at 0 (when the window has opened).
void StartClock();

// Holds the program's clock still, or lets it run on from where it stood: while it is held, no
// time passes for the program, no frame begins and no wait of the program ends (the window's
// events are still taken).
void HoldClock(bool hold);

}  // namespace hosts::sdl
