// SPDX-License-Identifier: GPL-2.0-or-later
// Small four-channel modules ("M.K.") written by the tests themselves, with known notes and
// volumes, so that what the driver plays can be checked against what the pattern says.
#pragma once

#include <cstdint>
#include <vector>

namespace driver_test {

inline constexpr int kRowsPerPattern = 64;
inline constexpr int kChannels = 4;
// ProTracker periods.
inline constexpr int kPeriodC2 = 428;
inline constexpr int kPeriodC3 = 214;
// Effect C: set the channel's volume.
inline constexpr int kSetVolume = 0xC;

// The samples every fixture holds, all looped, all at volume 64: 1 a square wave, 2 noise,
// 3 a constant level (what a speaker's high-pass takes away).
inline constexpr int kSquareSample = 1;
inline constexpr int kNoiseSample = 2;
inline constexpr int kConstantSample = 3;
inline constexpr int kPeriodB3 = 113;

// A row of the fixtures (speed 6 at 125 bpm: six ticks of 2.5 s / 125) at a mixing rate; the
// player renders each tick as a whole number of mixed samples.
constexpr double RowSeconds(int mixing_rate) {
  return 6.0 * static_cast<double>(mixing_rate / 50) / mixing_rate;
}

struct FixtureNote {
  int pattern = 0;
  int row = 0;
  int channel = 0;  // 0..3
  int period = 0;   // 0: no new note
  int sample = 0;
  int effect = 0;
  int param = 0;
};

// A module of `patterns` patterns played in order, then from the start again.
std::vector<std::uint8_t> MakeFixtureModule(const std::vector<FixtureNote>& notes,
                                            int patterns = 1);

}  // namespace driver_test
