// SPDX-License-Identifier: GPL-2.0-or-later
// The window's clock: the real clock (hosts/common/real_clock.h), counted from when the window
// opened, less the time the window's pause held it. The seam's Now and sleeps (sdl_backend.cpp)
// run on it.
#pragma once

#include "platform/clock.h"

namespace hosts::sdl {

// Starts the clock at 0 (when the window has opened).
void StartClock();

// The program's time at a time `real` of the real clock: the holds are left out.
platform::Ticks ProgramTime(platform::Ticks real);

// Holds the program's clock still, or lets it run on from where it stood: while it is held, no
// time passes for the program, no frame begins and no wait of the program ends (the window's
// events are still taken).
void HoldClock(bool hold);
bool ClockHeld();

// Sleeps until the program's time is t (a signal ends the sleep early).
void SleepUntilProgramTime(platform::Ticks t);

}  // namespace hosts::sdl
