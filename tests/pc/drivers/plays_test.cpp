// SPDX-License-Identifier: GPL-2.0-or-later
// Our test drivers played by the program on the emulated PC, headless, and on the reference PC:
// each plays its song as written (every note at its pitch, for its length, at its time), the
// level words and the meter follow the song, a run is bit for bit the same as the one before,
// and the emulated PC agrees with the reference on the pitch, the note timing and the level
// words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "emulated_run.h"
#include "support/capture_run.h"
#include "support/reference_pc.h"
#include "test_driver_cases.h"

namespace pc_test {
namespace {

using vorn_test::HeardNote;
using vorn_test::kBiosTickSeconds;
using vorn_test::Side;

constexpr double kFrameSeconds = 1 / 70.0863;

#ifdef VORN_PLAYS_ON_THE_REFERENCE
constexpr bool kPlaysOnTheReference = true;
#else
constexpr bool kPlaysOnTheReference = false;  // a sanitizer's build: our own code alone
#endif

std::string Song(const PlayCase& play) {
  return vorn_test::ReadFile(std::string(play.data_dir) + "/VORN2_1.dat");
}

// The distinct level words in the order they were read, each run of equal readings once.
std::vector<std::array<std::uint16_t, 4>> LevelSequence(const std::vector<LevelReading>& readings) {
  std::vector<std::array<std::uint16_t, 4>> sequence;
  for (const LevelReading& r : readings) {
    if (sequence.empty() || sequence.back() != r.levels) sequence.push_back(r.levels);
  }
  return sequence;
}

// The emulated PC's notes against the reference's: pitch within 0.5 %, the same periods, and
// the same times from the first note (the reference's clock runs up to 0.4 % fast).
std::string CompareWithReference(const std::vector<HeardNote>& emulated,
                                 const std::vector<HeardNote>& reference, double* worst_pitch,
                                 double* worst_time) {
  std::ostringstream out;
  if (emulated.size() != reference.size()) {
    out << "the emulated PC played " << emulated.size() << " notes, the reference "
        << reference.size() << "\n";
    return out.str();
  }
  for (std::size_t i = 0; i < emulated.size(); ++i) {
    const double pitch = emulated[i].Hz() / reference[i].Hz() - 1;
    *worst_pitch = std::max(*worst_pitch, std::fabs(pitch));
    if (std::fabs(pitch) > 0.005) {
      out << "note " << i << ": " << emulated[i].Hz() << " Hz, the reference's "
          << reference[i].Hz() << " Hz\n";
    }
    if (std::abs(emulated[i].periods - reference[i].periods) > 3) {
      out << "note " << i << ": " << emulated[i].periods << " periods, the reference's "
          << reference[i].periods << "\n";
    }
    const double at = emulated[i].start - emulated[0].start;
    const double reference_at = reference[i].start - reference[0].start;
    const double off = at - reference_at;
    *worst_time = std::max(*worst_time, std::fabs(off));
    if (std::fabs(off) > 0.004 * at + 3 / emulated[i].Hz() + 0.003) {
      out << "note " << i << " begins " << 1000 * off << " ms off the reference's time\n";
    }
  }
  return out.str();
}

class Plays : public ::testing::TestWithParam<PlayCase> {};

TEST_P(Plays, OnTheEmulatedPcAsWrittenAndAsOnTheReference) {
  const PlayCase& play = GetParam();
  const std::string song = Song(play);
  const SongPlan levels_plan = PlanSong(play.driver, song, play.sides.front());
  const double seconds = levels_plan.seconds + 0.3;

  // The program itself, headless.
  const EmulatedRun emulated = RunEmulated(std::string("plays-") + play.name, play, seconds);
  ASSERT_EQ(emulated.show.process.exit_code, 0) << emulated.show.process.err;
  ASSERT_EQ(emulated.show.song_error, 0L);
  ASSERT_GE(emulated.music_start, 0);
  EXPECT_EQ(emulated.entries_called, (std::vector<long>{1, 2, 3, 4, 5}));
  std::vector<std::vector<HeardNote>> emulated_notes;
  for (Side side : play.sides) {
    SCOPED_TRACE(SideName(side));
    const SongPlan plan = PlanSong(play.driver, song, side);
    emulated_notes.push_back(
        vorn_test::FindNotes(vorn_test::SideOf(emulated.sound, side), emulated.sound.rate));
    const auto& heard = emulated_notes.back();
    EXPECT_EQ(CompareNotes(heard, plan, 0.002, 0), "");
    // The first note is heard when the song has it, counted from the music's start (within a
    // frame, and its first period).
    if (!heard.empty() && !plan.Tones().empty()) {
      const double late = heard.front().start - emulated.music_start - plan.Tones().front().start;
      EXPECT_GE(late, -0.001);
      EXPECT_LE(late, plan.first_note_slack + kFrameSeconds + 2 / plan.Tones().front().hz);
    }
  }
  EXPECT_EQ(CompareLevelReadings(emulated.readings, levels_plan, kFrameSeconds), "");
  // The meter shows what it read.
  ASSERT_EQ(emulated.lit.size(), emulated.readings.size());
  for (std::size_t i = 0; i < emulated.readings.size(); ++i) {
    ASSERT_EQ(emulated.lit[i], MeterEntriesFor(emulated.readings[i].levels))
        << "frame at " << emulated.readings[i].seconds << " s";
  }

  // Again: the same, bit for bit.
  const EmulatedRun again = RunEmulated(std::string("plays-again-") + play.name, play, seconds);
  EXPECT_TRUE(again.trace == emulated.trace) << "the traces differ";
  EXPECT_TRUE(again.wav == emulated.wav) << "the sounds differ";

  // The reference PC, where it can take the settings.
  if (!kPlaysOnTheReference || play.port != 0x220) return;
  std::string why;
  if (!vorn_test::ReferencePcAvailable(&why)) GTEST_SKIP() << why;
  const ReferencePlay reference_play = PlayOnReference(play);
  const vorn_test::ReferenceRun& reference = reference_play.run;
  ASSERT_EQ(reference.failure, "");
  ASSERT_EQ(reference.outcome, 0) << "entry 2 failed with " << reference.load_error;
  EXPECT_EQ(reference.pic_mask_after, reference.pic_mask_before);
  EXPECT_EQ(reference.vectors_changed, 0);
  double worst_pitch = 0;
  double worst_time = 0;
  for (std::size_t s = 0; s < play.sides.size(); ++s) {
    SCOPED_TRACE(SideName(play.sides[s]));
    EXPECT_EQ(reference_play.disagreements[s], "") << reference_play.attempts << " recordings";
    EXPECT_EQ(
        CompareWithReference(emulated_notes[s], reference_play.heard[s], &worst_pitch, &worst_time),
        "");
  }
  const auto readings = ReadingsOf(reference.levels);
  EXPECT_EQ(CompareLevelReadings(readings, levels_plan, kBiosTickSeconds), "");
  // Read at every tick there and every frame here, the level words go through the same values.
  EXPECT_EQ(LevelSequence(readings), LevelSequence(emulated.readings));
  RecordProperty("worst_pitch_percent", std::to_string(100 * worst_pitch));
  RecordProperty("worst_onset_ms", std::to_string(1000 * worst_time));
}

INSTANTIATE_TEST_SUITE_P(Drivers, Plays, ::testing::ValuesIn(PlayCases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A card the driver does not play: entry 2 fails with the driver's code, which the summary
// gives, and the show runs in full without music (no entry 3, no sound) and ends with 0.
struct Refusal {
  const char* name;
  PlayCase play;
};

class EmulatedRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(EmulatedRefuses, ACardItDoesNotPlay) {
  const EmulatedRun run =
      RunEmulated(std::string("refuses-") + GetParam().name, GetParam().play, 1);
  EXPECT_EQ(run.show.process.exit_code, 0) << run.show.process.err;
  EXPECT_EQ(run.show.song_error, 0x81L);
  EXPECT_EQ(run.entries_called, (std::vector<long>{1, 2}));
  EXPECT_FALSE(run.show.sound_heard);
  EXPECT_GT(run.show.levels_read, 0);
}

const Refusal kRefusals[] = {
    {"square_on_a_sound_blaster",
     {"", VORN_SPEAKER_SQUARE_DATA, TestDriver::kSpeakerSquare, 3, 60, 5, 0x220, {Side::kMix}}},
    {"direct_on_the_speaker",
     {"", VORN_SB_DIRECT_DATA, TestDriver::kSbDirect, 4, 60, 0, 0x220, {Side::kMix}}},
    {"dma_on_the_speaker",
     {"", VORN_SBPRO_DMA_DATA, TestDriver::kSbProDma, 4, 60, 0, 0x220, {Side::kMix}}},
};

INSTANTIATE_TEST_SUITE_P(Drivers, EmulatedRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Files copied from a DOS disk come with their names in capitals, or in small letters: the
// program finds its driver file and the driver, through the emulated PC's DOS, its song, as a
// DOS machine finds them, blind to case.
TEST(EmulatedFiles, AreFoundBlindToCase) {
  const std::string folder = vorn_test::FreshDirectory("emulated-files-case");
  std::filesystem::copy_file(std::string(VORN_SPEAKER_SQUARE_DATA) + "/VORN2_2.dat",
                             folder + "/vorn2_2.DAT");
  std::filesystem::copy_file(std::string(VORN_SPEAKER_SQUARE_DATA) + "/VORN2_1.dat",
                             folder + "/VORN2_1.DAT");
  const std::string data_dir = folder;
  const PlayCase play{"", data_dir.c_str(), TestDriver::kSpeakerSquare, 4, 60, 0, 0x220,
                      {Side::kMix}};
  const EmulatedRun run = RunEmulated("emulated-files-case-run", play, 1);
  EXPECT_EQ(run.show.process.exit_code, 0) << run.show.process.err;
  EXPECT_EQ(run.show.song_error, 0L);
  EXPECT_TRUE(run.show.sound_heard);
}

}  // namespace
}  // namespace pc_test
