// SPDX-License-Identifier: GPL-2.0-or-later
// The palette level meter: eight bars of eight steps, painted in the picture in DAC entries
// 160..223, lit once a frame from the music's four channel levels. It draws no pixels: a lit step
// is its entry written green, and every other step stays as the frame's black-out left it.
#pragma once

#include <array>
#include <cstdint>

namespace picture {

inline constexpr int kMeterBars = 8;
inline constexpr int kMeterStepsPerBar = 8;
inline constexpr int kMeterFirstEntry = 160;  // bar k's step j is entry 160 + 8(k-1) + j
inline constexpr std::uint8_t kLitRed = 0;
inline constexpr std::uint8_t kLitGreen = 63;
inline constexpr std::uint8_t kLitBlue = 0;

using ChannelLevels = std::array<std::uint16_t, 4>;       // channels 1..4
using BarHeights = std::array<std::uint8_t, kMeterBars>;  // bars 1..8

// Bars 1..3 are round(level / 8) of channels 1..3, bar 4 round(level / 6) of channel 4, each
// kept in 8 bits; bars 5..8 are the rounded means of bars (1, 2), (2, 3), (3, 4), (4, 1).
BarHeights BarHeightsFor(const ChannelLevels& levels);

// Writes green to the first `height` entries of each bar, bar 1 first, ascending. A bar taller
// than 8 goes on into the entries above its own (modulo 256); a height of 0 writes nothing.
void LightBars(const BarHeights& heights);

// Reads channels 1, 2, 3 and 4 once each, in that order, and lights the bars for this frame.
void UpdateVuMeter();

}  // namespace picture
