// SPDX-License-Identifier: GPL-2.0-or-later
// The real clock on Windows: the performance counter, and sleeps on a high-resolution waitable
// timer (Windows 10 and later), which wakes within a fraction of a millisecond; where there is
// none, the system's timer is asked for millisecond ticks instead.
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include "hosts/common/real_clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace hosts {
namespace {

std::int64_t origin = 0;

std::int64_t CounterFrequency() {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

// A timer of the sleeping thread's own.
HANDLE SleepTimer() {
  thread_local const HANDLE timer = [] {
    HANDLE made = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                           TIMER_ALL_ACCESS);
    if (made == nullptr) {
      // An older system: a timer of the system's resolution, one millisecond once asked for.
      ::timeBeginPeriod(1);
      made = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    return made;
  }();
  return timer;
}

}  // namespace

std::int64_t MonotonicNow() {
  static const std::int64_t frequency = CounterFrequency();
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  const std::int64_t ticks = counter.QuadPart;
  return ticks / frequency * platform::kTicksPerSecond +
         ticks % frequency * platform::kTicksPerSecond / frequency;
}

void StartRealClock() {
  SleepTimer();
  origin = MonotonicNow();
}

platform::Ticks RealNow() {
  return MonotonicNow() - origin;
}

std::int64_t RealClockOrigin() {
  return origin;
}

void SleepUntilReal(platform::Ticks t) {
  const std::int64_t left = origin + t - MonotonicNow();
  if (left <= 0) return;
  const HANDLE timer = SleepTimer();
  // The timer counts in 100 ns steps; a negative time is relative to now.
  LARGE_INTEGER due{};
  due.QuadPart = -((left + 99) / 100);
  if (timer != nullptr && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    ::WaitForSingleObject(timer, INFINITE);
  } else {
    ::Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
  }
}

}  // namespace hosts
