// SPDX-License-Identifier: GPL-2.0-or-later
// The program's clock in the hosts that run in real time: the real clock (real_clock.h), counted
// from when the show began (the window opened, the terminal was taken), less the time it was
// held (the window's pause, the terminal's job stopped). The window's and the terminal's seams
// (Now and the sleeps) run on it.
#pragma once

#include "platform/clock.h"

namespace hosts {

// Starts the clock at 0 (when the window has opened, or the terminal was taken).
void StartClock();

// The program's time at a time `real` of the real clock: the holds are left out.
platform::Ticks ProgramTime(platform::Ticks real);

// Holds the program's clock still, or lets it run on from where it stood: while it is held, no
// time passes for the program, no frame begins and no wait of the program ends (the host's
// events are still taken).
void HoldClock(bool hold);
bool ClockHeld();

// Sleeps until the program's time is t (a signal ends the sleep early).
void SleepUntilProgramTime(platform::Ticks t);

}  // namespace hosts
