// SPDX-License-Identifier: GPL-2.0-or-later
// The window's clock and sleeping: the monotonic clock since the window opened, less the time it
// was held (the window's pause), and the seam's waits. While the program sleeps, the window's
// events are taken and each frame that begins is shown at the first wake within it.
#include "hosts/sdl/sdl_clock.h"

#include "hosts/common/real_clock.h"
#include "hosts/sdl/sdl_events.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "platform/backend.h"
#include "platform/keyboard.h"

namespace hosts::sdl {
namespace {

constexpr platform::Ticks kErrorShownFor = 10 * platform::kTicksPerSecond;

// While the clock is held (the window's pause), the window's events are looked at this often.
constexpr platform::Ticks kHeldLook = 20 * platform::kTicksPerMs;

// The time the clock stood still in holds that have ended, and when the hold that stands began
// (on the real clock; negative when none stands).
platform::Ticks held_for = 0;
platform::Ticks held_since = -1;

// The program's time at a real time: the holds are left out.
platform::Ticks ProgramTime(platform::Ticks real) {
  return (held_since >= 0 ? held_since : real) - held_for;
}

// Sleeps until the program's time is t.
void SleepTo(platform::Ticks t) {
  SleepUntilReal(t + held_for);
}

}  // namespace

void StartClock() {
  StartRealClock();
  held_for = 0;
  held_since = -1;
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

}  // namespace hosts::sdl

namespace platform::backend {

Ticks Now() {
  return hosts::sdl::ProgramTime(hosts::RealNow());
}

void SleepUntil(Ticks t, bool wake_on_key) {
  const std::uint64_t keys = KeysEntered();
  for (;;) {
    const Ticks real = hosts::RealNow();
    const Ticks now = hosts::sdl::ProgramTime(real);
    // The frame first (its present is due at its start), then the window's events (by the real
    // clock: a hold may begin or end there) and the sound.
    hosts::sdl::PresentIfDue(now);
    hosts::sdl::Pump(real);
    hosts::sdl_audio::CatchUpUnheardSound();
    // Held, the program waits on, whatever it waits for; the window still answers.
    if (hosts::sdl::held_since >= 0) {
      hosts::SleepUntilReal(hosts::RealNow() + hosts::sdl::kHeldLook);
      continue;
    }
    // A close asked for while a run-time error report stands ends its wait as a key does.
    const bool woken = KeysEntered() != keys || hosts::sdl::CloseWasRequested();
    if ((wake_on_key && woken) || now >= t) return;
    // Each frame is shown at its start (the picture it shows is the display's state then), or
    // at the first wake within it when its start was missed; the program's own wakes come
    // between.
    const Ticks next_frame = FrameStart(FramesBegun(Now()));
    hosts::sdl::SleepTo(t < next_frame ? t : next_frame);
  }
}

void KeyRequested() {}

void KeyRead(std::uint8_t) {}

void ProgramEnding(int) {
  hosts::sdl::CloseWindow();
}

void ShowRuntimeError() {
  if (!hosts::sdl::WindowOpen()) return;
  // The report stands in the window until a key is pressed, the window is closed or the time
  // is up; the program then ends with the error's code.
  hosts::sdl::SetCloseEndsProgram(false);
  if (!hosts::sdl::CloseWasRequested()) SleepUntil(Now() + hosts::sdl::kErrorShownFor, true);
  hosts::sdl::SetCloseEndsProgram(true);
}

}  // namespace platform::backend
