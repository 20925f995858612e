// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

using namespace platform;

TEST(Clock, FramesAreExactFractionsOfASecond) {
  // 25175000 frames of 359200 dot clocks each last exactly 359200 s.
  EXPECT_EQ(FrameStart(25'175'000), 359'200 * kTicksPerSecond);
  EXPECT_EQ(FrameStart(0), 0);
  // 70.0863 Hz: frame 70 starts just before 1 s, frame 71 after it.
  EXPECT_LT(FrameStart(70), kTicksPerSecond);
  EXPECT_GT(FrameStart(71), kTicksPerSecond);
  // Computed absolutely: 1007 frames are exactly 14.368 s, however far from the start.
  EXPECT_EQ(FrameStart(1007), 14'368'000'000);
  EXPECT_EQ(FrameStart(1007 * 5000 + 1007) - FrameStart(1007 * 5000), 14'368'000'000);
}

TEST(Clock, RetraceIsOnForTwoScanLinesFromLine412) {
  for (std::int64_t k : {0, 1, 2, 1000, 123456}) {
    const Ticks start = RetraceStart(k);
    EXPECT_EQ(start, LineStart(k * 449 + 412));
    EXPECT_FALSE(RetraceOnAt(start - 1)) << k;
    EXPECT_TRUE(RetraceOnAt(start)) << k;
    EXPECT_TRUE(RetraceOnAt(LineStart(k * 449 + 413))) << k;
    EXPECT_TRUE(RetraceOnAt(RetraceEnd(k) - 1)) << k;
    EXPECT_FALSE(RetraceOnAt(RetraceEnd(k))) << k;
    EXPECT_EQ(RetracesBegun(start - 1), k);
    EXPECT_EQ(RetracesBegun(start), k + 1);
  }
}

TEST(Clock, LinesBegunInvertsLineStart) {
  for (std::int64_t line : {0L, 1L, 411L, 412L, 448L, 449L, 1'000'003L, 9'999'999'999L}) {
    EXPECT_EQ(LinesBegun(LineStart(line)), line + 1) << line;
    if (line > 0) {
      EXPECT_EQ(LinesBegun(LineStart(line) - 1), line) << line;
    }
  }
  EXPECT_EQ(FramesBegun(FrameStart(5) - 1), 5);
  EXPECT_EQ(FramesBegun(FrameStart(5)), 6);
}

}  // namespace
