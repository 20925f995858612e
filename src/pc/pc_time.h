// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC's time: nanoseconds of the program's clock, and the timer chip's input clock
// (1193181.67 Hz, a twelfth of the 14.31818 MHz crystal) counted from the same origin.
#pragma once

#include <cstdint>

namespace pc {

using Ns = std::int64_t;

inline constexpr std::int64_t kPitClockNumerator = 3'579'545;  // ticks per 3 s
inline constexpr std::int64_t kPitClockDenominator = 3'000'000'000;

// floor(value x numerator / denominator) for value >= 0, without overflow.
constexpr std::int64_t ScaleDown(std::int64_t value, std::int64_t numerator,
                                 std::int64_t denominator) {
  return value / denominator * numerator + value % denominator * numerator / denominator;
}

// The timer ticks begun at or before t (tick 0 at t = 0).
constexpr std::int64_t PitTicksAt(Ns t) {
  return t <= 0 ? 0 : ScaleDown(t, kPitClockNumerator, kPitClockDenominator);
}

// The first nanosecond at which tick k has begun.
constexpr Ns PitTickTime(std::int64_t k) {
  if (k <= 0) return 0;
  // ceil(k x 3e9 / 3579545)
  const Ns floor = ScaleDown(k, kPitClockDenominator, kPitClockNumerator);
  return PitTicksAt(floor) >= k ? floor : floor + 1;
}

}  // namespace pc
