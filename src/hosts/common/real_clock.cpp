// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/real_clock.h"

#include <sys/prctl.h>
#include <time.h>

namespace hosts {
namespace {

// Stays 0 until StartRealClock sets it; RealNow and SleepUntilReal both count from it, so they
// agree only after that call.
std::int64_t origin = 0;

}  // namespace

std::int64_t MonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * platform::kTicksPerSecond + now.tv_nsec;
}

void StartRealClock() {
  ::prctl(PR_SET_TIMERSLACK, 10'000UL, 0UL, 0UL, 0UL);
  origin = MonotonicNow();
}

platform::Ticks RealNow() {
  return MonotonicNow() - origin;
}

std::int64_t RealClockOrigin() {
  return origin;
}

void SleepUntilReal(platform::Ticks t) {
  // An absolute time: a delay before the sleep begins does not push the wake-up later. For at =
  // 2'500'000'000, tv_sec is 2 and tv_nsec 500'000'000.
  const std::int64_t at = origin + t;
  timespec due{};
  due.tv_sec = static_cast<time_t>(at / platform::kTicksPerSecond);
  due.tv_nsec = static_cast<long>(at % platform::kTicksPerSecond);
  ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
}

}  // namespace hosts
