// SPDX-License-Identifier: GPL-2.0-or-later
// The plays of our test drivers that the tests run, on the reference PC and on the emulated one:
// each driver with the settings that take it down each of its paths.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/reference_pc.h"
#include "test_songs.h"

namespace pc_test {

struct PlayCase {
  const char* name;
  const char* data_dir;  // the driver's data folder in the build
  TestDriver driver;
  std::uint16_t card;
  std::uint16_t speed;
  std::uint16_t irq;
  std::uint16_t port;                  // the I/O base (the reference PC plays only 220h)
  std::vector<vorn_test::Side> sides;  // the sides listened to
};

const std::vector<PlayCase>& PlayCases();

const char* SideName(vorn_test::Side side);

// The four level words read at a moment (seconds from the song's start).
struct LevelReading {
  double seconds = 0;
  std::array<std::uint16_t, 4> levels{};
};

std::vector<LevelReading> ReadingsOf(const std::vector<vorn_test::LevelRecord>& records);

// A play on the reference PC, heard on each of the play's sides. The reference runs in real time,
// and a busy machine disturbs its recording (a note split by a dropout, a pitch pulled off): a
// recording whose notes disagree with the song is made again, after a pause, up to three times
// in all.
struct ReferencePlay {
  vorn_test::ReferenceRun run;
  std::vector<std::vector<vorn_test::HeardNote>> heard;  // by side
  std::vector<std::string> disagreements;                // by side, as CompareNotes gives them
  int attempts = 0;
};
ReferencePlay PlayOnReference(const PlayCase& play);

// Readings taken every `resolution` seconds or so against the plan: each shows the levels of a
// note sounding near its moment, and each note that lasts long enough to be read is seen. Returns
// what disagrees; empty when everything agrees.
std::string CompareLevelReadings(const std::vector<LevelReading>& readings, const SongPlan& plan,
                                 double resolution);

}  // namespace pc_test
