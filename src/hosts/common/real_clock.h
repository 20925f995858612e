// SPDX-License-Identifier: GPL-2.0-or-later
// The real clock of the hosts that run in real time (the window, the terminal): the monotonic
// clock, counted from the show's start, and the sleep on it.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace hosts {

// The monotonic clock itself (CLOCK_MONOTONIC), in nanoseconds: the time a sound device's
// frames are heard at.
std::int64_t MonotonicNow();

// Starts the real clock at 0, and asks for wake-ups within 10 us of their time (a retrace is on
// for 64 us).
void StartRealClock();
// Nanoseconds since StartRealClock.
platform::Ticks RealNow();
// Where the real clock's 0 stands on the monotonic clock.
std::int64_t RealClockOrigin();
// Sleeps until the real clock stands at t; a signal ends the sleep early.
void SleepUntilReal(platform::Ticks t);

}  // namespace hosts
