// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's side of the seam (platform/backend.h): the program's clock since the start
// (held while the job is stopped, and while the terminal is too small for the text screen), and
// the sleeps in which the terminal's keys are read and each frame that begins is drawn.
#include "platform/backend.h"

#include <algorithm>

#include "hosts/common/program_clock.h"
#include "hosts/common/real_clock.h"
#include "hosts/common/show_start.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "hosts/term/term_session.h"
#include "platform/keyboard.h"

namespace platform::backend {
namespace {

// While the terminal is too small, it is looked at this often (a new size or a key wakes it
// sooner).
constexpr Ticks kSmallLook = 100 * kTicksPerMs;

}  // namespace

Ticks Now() {
  return hosts::ProgramTime(hosts::RealNow());
}

void SleepUntil(Ticks t, bool wake_on_key) {
  const std::uint64_t keys = KeysEntered();
  for (;;) {
    hosts::term::Pump(Now());
    // Where nothing hears the sound, the music is pulled here, as the clock reaches it.
    hosts::sdl_audio::CatchUpUnheardSound();
    // A text screen that does not fit: the program's time stands still, and the screen says
    // why, until the terminal is made larger (or a break comes, which the program then takes).
    // (A stopped job's hold stands only within Pump.)
    const bool too_small = hosts::term::TooSmallForText();
    hosts::HoldClock(too_small);
    if (too_small) {
      hosts::term::ShowTooSmall();
      const Ticks real = hosts::RealNow();
      hosts::term::SleepTo(real, real + kSmallLook);
      continue;
    }
    const Ticks now = Now();
    if ((wake_on_key && KeysEntered() != keys) || now >= t) return;
    // The program sleeps on: what it left is drawn, and it is looked at again at each retrace.
    hosts::term::PresentIfDue(now);
    hosts::term::SleepTo(now, std::min(t, RetraceStart(RetracesBegun(now))));
  }
}

void KeyRequested() {}

void KeyRead(std::uint8_t) {}

void ProgramEnding(int exit_code) {
  hosts::term::EndSession(hosts::EndedByItself(exit_code));
}

void ShowRuntimeError() {
  // The report is on the text screen; it is drawn once more, and shown again on standard output
  // once the terminal is given back.
  hosts::term::PresentIfDue(Now());
}

}  // namespace platform::backend
