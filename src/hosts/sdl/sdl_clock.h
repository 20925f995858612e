// SPDX-License-Identifier: GPL-2.0-or-later
// The window's clock: the monotonic clock, counted from when the window opened. The seam's
// Now and sleeps (platform/backend.h) run on it.
#pragma once

#include <cstdint>

namespace hosts::sdl {

// Starts the clock at 0 (when the window has opened).
void StartClock();
// Where the clock's 0 stands on the monotonic clock (CLOCK_MONOTONIC), in nanoseconds.
std::int64_t ClockOrigin();

// Holds the program's clock still, or lets it run on from where it stood: while it is held, no
// time passes for the program, no frame begins and no wait of the program ends (the window's
// events are still taken).
void HoldClock(bool hold);

}  // namespace hosts::sdl
