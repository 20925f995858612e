// SPDX-License-Identifier: GPL-2.0-or-later
// The window's clock and sleeping: the monotonic clock since the window opened, and the seam's
// waits. While the program sleeps, the window's events are taken and each frame that begins is
// shown at the first wake within it.
#include "hosts/sdl/sdl_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include "hosts/sdl/sdl_events.h"
#include "hosts/sdl/sdl_window.h"
#include "platform/backend.h"
#include "platform/keyboard.h"

namespace hosts::sdl {
namespace {

constexpr platform::Ticks kErrorShownFor = 10 * platform::kTicksPerSecond;
constexpr platform::Ticks kLongWait = 3600 * platform::kTicksPerSecond;

timespec start{};

platform::Ticks Since(const timespec& then, const timespec& now) {
  return static_cast<platform::Ticks>(now.tv_sec - then.tv_sec) * platform::kTicksPerSecond +
         (static_cast<platform::Ticks>(now.tv_nsec) - then.tv_nsec);
}

// Sleeps until t on the monotonic clock; a signal ends the sleep early.
void SleepTo(platform::Ticks t) {
  const platform::Ticks at = static_cast<platform::Ticks>(start.tv_nsec) + t;
  timespec due{};
  due.tv_sec = start.tv_sec + static_cast<time_t>(at / platform::kTicksPerSecond);
  due.tv_nsec = static_cast<long>(at % platform::kTicksPerSecond);
  ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
}

}  // namespace

void StartClock() {
  // Wake-ups within 10 us of their time: a retrace is on for 64 us.
  ::prctl(PR_SET_TIMERSLACK, 10'000UL, 0UL, 0UL, 0UL);
  ::clock_gettime(CLOCK_MONOTONIC, &start);
}

}  // namespace hosts::sdl

namespace platform::backend {

Ticks Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return hosts::sdl::Since(hosts::sdl::start, now);
}

void SleepUntil(Ticks t, bool wake_on_key) {
  hosts::sdl::ForgetKeyDelivered();
  for (;;) {
    const Ticks now = Now();
    hosts::sdl::Pump(now);
    hosts::sdl::PresentIfDue(now);
    if ((wake_on_key && hosts::sdl::KeyDelivered()) || now >= t) return;
    // A frame is shown at the first wake within it: the program's own when that comes before
    // the frame ends (as at each retrace of the show), else the frame's start.
    const std::int64_t next = FramesBegun(now);
    hosts::sdl::SleepTo(t < FrameStart(next + 1) ? t : FrameStart(next));
  }
}

void WaitForKey() {
  while (KeysBuffered() == 0 && !BreakPending()) SleepUntil(Now() + hosts::sdl::kLongWait, true);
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
