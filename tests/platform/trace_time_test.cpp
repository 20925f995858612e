// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/trace.h"

namespace {

using namespace platform;

std::string Written(Ticks t) {
  char out[32];
  return {out, WriteSeconds(out, t)};
}

// The trace's times were written with "%.9f" of the seconds as a double; the integer form must
// give the same characters, or the traces of earlier runs no longer compare.
std::string AsPrintfWrote(Ticks t) {
  char out[64];
  std::snprintf(out, sizeof out, "%.9f", ToSeconds(t));
  return out;
}

TEST(TraceTime, IsTheSecondsWithNineDecimals) {
  const struct {
    Ticks t;
    const char* text;
  } cases[] = {
      {0, "0.000000000"},
      {1, "0.000000001"},
      {999'999'999, "0.999999999"},
      {1'000'000'000, "1.000000000"},
      {14'268'236, "0.014268236"},
      {60'000'000'001, "60.000000001"},
      {-5, "-0.000000005"},
      {-1'500'000'000, "-1.500000000"},
      {9'223'372'036'854'775'807, "9223372036.854775807"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.t), c.text) << c.t;
}

TEST(TraceTime, EqualsWhatPrintfWroteForEveryTimeOfAShow) {
  // Every retrace's start and end over 23 minutes of virtual time, and times in between.
  for (std::int64_t k = 0; k < 100'000; ++k) {
    for (const Ticks t : {RetraceStart(k), RetraceEnd(k), FrameStart(k), FrameStart(k) + 1}) {
      ASSERT_EQ(Written(t), AsPrintfWrote(t)) << t;
    }
  }
  std::mt19937_64 random(25);
  std::uniform_int_distribution<Ticks> days(-86'400 * kTicksPerSecond, 86'400 * kTicksPerSecond);
  for (int i = 0; i < 100'000; ++i) {
    const Ticks t = days(random);
    ASSERT_EQ(Written(t), AsPrintfWrote(t)) << t;
  }
}

}  // namespace
