// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/program_clock.h"

#include "hosts/common/real_clock.h"

namespace hosts {
namespace {

// The time the clock stood still in holds that have ended, and when the hold that stands began
// (on the real clock; negative when none stands).
platform::Ticks held_for = 0;
platform::Ticks held_since = -1;

}  // namespace

void StartClock() {
  StartRealClock();
  held_for = 0;
  held_since = -1;
}

platform::Ticks ProgramTime(platform::Ticks real) {
  return (held_since >= 0 ? held_since : real) - held_for;
}

void HoldClock(bool hold) {
  const platform::Ticks real = RealNow();
  if (hold && held_since < 0) {
    held_since = real;
  } else if (!hold && held_since >= 0) {
    held_for += real - held_since;
    held_since = -1;
  }
}

bool ClockHeld() {
  return held_since >= 0;
}

void SleepUntilProgramTime(platform::Ticks t) {
  SleepUntilReal(t + held_for);
}

}  // namespace hosts
