// SPDX-License-Identifier: GPL-2.0-or-later
// The window host's side of the seam (platform/backend.h): the window's clock, and its sleeps.
// While the program sleeps, the window's events are taken and each frame that begins is shown
// at the first wake within it.
#include "platform/backend.h"

#include "hosts/common/exit_codes.h"
#include "hosts/common/program_clock.h"
#include "hosts/common/real_clock.h"
#include "hosts/common/show_start.h"
#include "hosts/sdl/sdl_events.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace platform::backend {
namespace {

// A run-time error's report stands in the window this long at most.
constexpr Ticks kErrorShownFor = 10 * kTicksPerSecond;

// While the clock is held (the window's pause), the window's events are looked at this often.
constexpr Ticks kHeldLook = 20 * kTicksPerMs;

// The program has ended: the window shows its last screen (its cursor still blinking) and takes
// its events until the hold is over.
void HoldLastScreen() {
  hosts::sdl::HoldEndedProgram();
  while (!hosts::sdl::EndedHoldOver()) {
    const Ticks real = hosts::RealNow();
    const Ticks now = hosts::ProgramTime(real);
    hosts::sdl::PresentIfDue(now);
    hosts::sdl::Pump(real);
    if (hosts::sdl::EndedHoldOver()) break;
    hosts::SleepUntilProgramTime(FrameStart(FramesBegun(now)));
  }
}

}  // namespace

Ticks Now() {
  return hosts::ProgramTime(hosts::RealNow());
}

void SleepUntil(Ticks t, bool wake_on_key) {
  const std::uint64_t keys = KeysEntered();
  for (;;) {
    const Ticks real = hosts::RealNow();
    const Ticks now = hosts::ProgramTime(real);
    // The frame first (its present is due at its start), then the window's events (by the real
    // clock: a hold may begin or end there) and the sound.
    hosts::sdl::PresentIfDue(now);
    hosts::sdl::Pump(real);
    hosts::sdl_audio::CatchUpUnheardSound();
    if (hosts::ShowOutputFailed())
      EndProgram(hosts::kOutputFailedExitCode, EndReason::kOutputFailed);
    // Held, the program waits on, whatever it waits for; the window still answers.
    if (hosts::ClockHeld()) {
      hosts::SleepUntilReal(hosts::RealNow() + kHeldLook);
      continue;
    }
    // A close asked for while a run-time error report stands ends its wait as a key does.
    const bool woken = KeysEntered() != keys || hosts::sdl::CloseWasRequested();
    if ((wake_on_key && woken) || now >= t) return;
    // Each frame is shown at its start (the picture it shows is the display's state then), or
    // at the first wake within it when its start was missed; the program's own wakes come
    // between.
    const Ticks next_frame = FrameStart(FramesBegun(Now()));
    hosts::SleepUntilProgramTime(t < next_frame ? t : next_frame);
  }
}

void KeyRequested() {}

void KeyRead(std::uint8_t) {}

void ProgramEnding(int exit_code) {
  // The program ran to its end, or stopped with a run-time error's report: its last screen
  // stands in the window, its palette as it left it, until a key, a click or a close (a break
  // and the window's own endings end at once). The exit code is the program's.
  if (hosts::EndedByItself(exit_code) && hosts::sdl::HoldsLastScreen()) HoldLastScreen();
  hosts::sdl::CloseWindow();
}

void ShowRuntimeError() {
  // Held with the rest of the last screen once the program has ended.
  if (!hosts::sdl::WindowOpen() || hosts::sdl::HoldsLastScreen()) return;
  // With --exit-at-end the report stands in the window until a key is pressed, the window is
  // closed or the time is up; the program then ends with the error's code.
  hosts::sdl::SetCloseEndsProgram(false);
  if (!hosts::sdl::CloseWasRequested()) SleepUntil(Now() + kErrorShownFor, true);
  hosts::sdl::SetCloseEndsProgram(true);
}

}  // namespace platform::backend
