// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_driver_cases.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "support/capture_run.h"

namespace pc_test {

using vorn_test::Side;

const std::vector<PlayCase>& PlayCases() {
  // clang-format off
  static const std::vector<PlayCase> cases = {
      // name, data folder, driver, card, speed, IRQ, I/O base, the sides heard
      {"speaker_square", VORN_SPEAKER_SQUARE_DATA, TestDriver::kSpeakerSquare, 4, 60, 0, 0x220,
       {Side::kMix}},
      {"speaker_pwm_speed_60", VORN_SPEAKER_PWM_DATA, TestDriver::kSpeakerPwm, 4, 60, 0, 0x220,
       {Side::kMix}},
      {"speaker_pwm_speed_140", VORN_SPEAKER_PWM_DATA, TestDriver::kSpeakerPwm, 4, 140, 0, 0x220,
       {Side::kMix}},
      {"sb_direct_speed_60", VORN_SB_DIRECT_DATA, TestDriver::kSbDirect, 3, 60, 5, 0x220,
       {Side::kMix}},
      {"sb_direct_on_the_pro_speed_100", VORN_SB_DIRECT_DATA, TestDriver::kSbDirect, 6, 100, 7,
       0x220, {Side::kMix}},
      // Stereo above the normal mode's rate: high-speed DMA.
      {"sbpro_dma_irq_5_speed_60", VORN_SBPRO_DMA_DATA, TestDriver::kSbProDma, 6, 60, 5, 0x220,
       {Side::kLeft, Side::kRight}},
      {"sbpro_dma_irq_7_speed_140", VORN_SBPRO_DMA_DATA, TestDriver::kSbProDma, 6, 140, 7, 0x220,
       {Side::kLeft, Side::kRight}},
      // The Sound Blaster: the two sides mixed to mono.
      {"sbpro_dma_mono_irq_5_speed_80", VORN_SBPRO_DMA_DATA, TestDriver::kSbProDma, 3, 80, 5,
       0x220, {Side::kMix}},
      // The other I/O base, which the reference PC does not offer.
      {"sbpro_dma_port_210_irq_7_speed_100", VORN_SBPRO_DMA_DATA, TestDriver::kSbProDma, 6, 100,
       7, 0x210, {Side::kLeft, Side::kRight}},
      {"sb_direct_port_210_speed_80", VORN_SB_DIRECT_DATA, TestDriver::kSbDirect, 3, 80, 5,
       0x210, {Side::kMix}},
  };
  // clang-format on
  return cases;
}

const char* SideName(Side side) {
  switch (side) {
    case Side::kLeft:
      return "left";
    case Side::kRight:
      return "right";
    case Side::kMix:
      break;
  }
  return "both sides";
}

std::vector<LevelReading> ReadingsOf(const std::vector<vorn_test::LevelRecord>& records) {
  std::vector<LevelReading> readings;
  for (const vorn_test::LevelRecord& r : records) readings.push_back({r.Seconds(), r.levels});
  return readings;
}

ReferencePlay PlayOnReference(const PlayCase& play) {
  const std::string song = vorn_test::ReadFile(std::string(play.data_dir) + "/VORN2_1.dat");
  vorn_test::ReferenceSetup setup;
  setup.data_dir = play.data_dir;
  setup.card = play.card;
  setup.speed = play.speed;
  setup.irq = play.irq;
  setup.port = play.port;
  const double seconds = PlanSong(play.driver, song, play.sides.front()).seconds;
  setup.ticks = static_cast<int>(std::ceil(seconds / vorn_test::kBiosTickSeconds)) + 4;
  ReferencePlay result;
  while (result.attempts < 3) {
    // A moment for whatever kept the machine busy to pass.
    if (result.attempts > 0) std::this_thread::sleep_for(std::chrono::seconds(2));
    ++result.attempts;
    result.run = vorn_test::RunReferencePc(play.name, setup);
    result.heard.clear();
    result.disagreements.clear();
    if (!result.run.failure.empty() || result.run.outcome != 0) return result;
    bool agree = true;
    for (Side side : play.sides) {
      result.heard.push_back(
          vorn_test::FindNotes(vorn_test::SideOf(result.run.sound, side), result.run.sound.rate));
      // Its recording runs up to 0.3 % fast (its mixer follows the disk writer's pace):
      // pitches within 0.5 %, times within 0.4 %; lengths in periods are exact.
      result.disagreements.push_back(
          CompareNotes(result.heard.back(), PlanSong(play.driver, song, side), 0.005, 0.004));
      agree = agree && result.disagreements.back().empty();
    }
    if (agree) break;
  }
  return result;
}

std::string CompareLevelReadings(const std::vector<LevelReading>& readings, const SongPlan& plan,
                                 double resolution) {
  std::ostringstream out;
  // A reading may come a whole resolution after its moment; a DMA driver shows a half buffer's
  // levels for the whole half.
  const double slack = resolution + plan.first_note_slack + 0.04;
  int misfits = 0;
  for (const LevelReading& r : readings) {
    if (LevelsFit(plan, r.seconds, r.levels, slack)) continue;
    if (++misfits <= 5) {
      out << "at " << r.seconds << " s the levels read " << r.levels[0] << " " << r.levels[1] << " "
          << r.levels[2] << " " << r.levels[3] << "\n";
    }
  }
  if (misfits > 5) out << "and " << misfits - 5 << " more readings off the song\n";
  for (const PlannedNote& note : plan.notes) {
    if (note.seconds < 2 * slack) continue;
    bool seen = false;
    for (const LevelReading& r : readings) seen = seen || r.levels == note.levels;
    if (!seen) out << "the levels of the note at " << note.start << " s were never read\n";
  }
  if (readings.empty()) out << "no level readings\n";
  return out.str();
}

}  // namespace pc_test
