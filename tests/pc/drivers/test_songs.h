// SPDX-License-Identifier: GPL-2.0-or-later
// Our test drivers' songs as they should sound: each song file read in its driver's own format,
// to the notes a listener hears and the level words a reader sees, and the checks of a recording
// and a run against them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/sound_analysis.h"

namespace pc_test {

enum class TestDriver { kSpeakerSquare, kSpeakerPwm, kSbDirect, kSbProDma };

struct PlannedNote {
  double start = 0;    // seconds from the start of the song
  double seconds = 0;  // its length
  double hz = 0;       // 0: a rest (or silence on this side)
  double volume = 0;   // 0..1 of the driver's full scale; 1 where the driver has no volume
  std::array<std::uint16_t, 4> levels{};  // the level words while it sounds
};

struct SongPlan {
  std::vector<PlannedNote> notes;
  double seconds = 0;  // the whole song
  // How much shorter the first note may come out: drivers that count BIOS ticks start counting
  // at the first tick after entry 3.
  double first_note_slack = 0;
  bool volume_shapes_sound = true;         // whether a note's loudness follows its volume
  std::vector<PlannedNote> Tones() const;  // the notes that sound
};

// The song file of a test driver, read as that driver reads it, heard on one side. For the SB
// Pro driver's mix (the Sound Blaster, mono), a note sounding on both sides is heard at the
// pitch of the louder.
SongPlan PlanSong(TestDriver driver, const std::string& song_file, vorn_test::Side side);

// The notes of a recording against the plan: as many, each within `pitch_tolerance` (a
// fraction) of its pitch, lasting its periods, and beginning when it should relative to the
// first. `rate_error` allows for a recording whose clock runs off by that fraction. Returns
// what disagrees, one line each; empty when everything agrees.
std::string CompareNotes(const std::vector<vorn_test::HeardNote>& heard, const SongPlan& plan,
                         double pitch_tolerance, double rate_error);

// A level word reading at a time (seconds from the start of the song) against the plan:
// the levels of a note sounding within `slack` seconds of it.
bool LevelsFit(const SongPlan& plan, double seconds, const std::array<std::uint16_t, 4>& levels,
               double slack);

}  // namespace pc_test
