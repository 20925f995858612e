// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture/vu_meter.h"

#include "driver/driver_calls.h"
#include "platform/vga.h"

namespace picture {
namespace {

// This frame's heights; recomputed in full before any is used.
BarHeights bar_heights{};

// round(level / divisor), halves up, kept in 8 bits. The sum needs more than 16 bits.
std::uint8_t Height(std::uint16_t level, std::uint32_t divisor) {
  return static_cast<std::uint8_t>((level + divisor / 2) / divisor);
}

std::uint8_t Mean(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>((a + b + 1) / 2);
}

}  // namespace

BarHeights BarHeightsFor(const ChannelLevels& levels) {
  BarHeights h{};
  h[0] = Height(levels[0], 8);
  h[1] = Height(levels[1], 8);
  h[2] = Height(levels[2], 8);
  h[3] = Height(levels[3], 6);
  h[4] = Mean(h[0], h[1]);
  h[5] = Mean(h[1], h[2]);
  h[6] = Mean(h[2], h[3]);
  h[7] = Mean(h[3], h[0]);
  return h;
}

void LightBars(const BarHeights& heights) {
  for (int k = 0; k < kMeterBars; ++k) {
    const int first = kMeterFirstEntry + kMeterStepsPerBar * k;
    for (int j = 0; j < heights[static_cast<std::size_t>(k)]; ++j) {
      platform::WriteDac(static_cast<std::uint8_t>(first + j), kLitRed, kLitGreen, kLitBlue);
    }
  }
}

void UpdateVuMeter() {
  ChannelLevels levels{};
  for (std::uint16_t channel = 1; channel <= 4; ++channel) {
    levels[channel - 1u] = driver::ChannelLevel(channel);
  }
  bar_heights = BarHeightsFor(levels);
  LightBars(bar_heights);
}

}  // namespace picture
