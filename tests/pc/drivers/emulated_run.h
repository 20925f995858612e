// SPDX-License-Identifier: GPL-2.0-or-later
// A test driver played by the program itself, headless (vorn-capture with the driver's data
// folder): the setup dialogue answered for the play's settings, the show ended by a key once the
// song is over, and what came out read back: the sound, the level words the meter read in each
// frame, and the meter's lit entries in each frame.
#pragma once

#include <string>
#include <vector>

#include "support/data_cases.h"
#include "support/sound_analysis.h"
#include "test_driver_cases.h"

namespace pc_test {

struct EmulatedRun {
  vorn_test::ShowRun show;
  std::string trace;  // the trace file as written
  std::string wav;    // the WAV file as written
  vorn_test::Recording sound;
  double music_start = -1;           // when StartMusic was called (virtual seconds)
  std::vector<long> entries_called;  // the driver's entries the program called, in order
  // One reading a frame, from the moment of StartMusic on (seconds counted from it).
  std::vector<LevelReading> readings;
  // The meter's entries (160 and up) lit in each frame of the readings, in the order lit.
  std::vector<std::vector<int>> lit;
};

// Plays `play` for `seconds` of music, in a fresh folder named `name`.
EmulatedRun RunEmulated(const std::string& name, const PlayCase& play, double seconds);

// The meter's entries that levels light, as the level meter lights them.
std::vector<int> MeterEntriesFor(const std::array<std::uint16_t, 4>& levels);

}  // namespace pc_test
