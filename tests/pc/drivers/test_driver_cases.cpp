// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_driver_cases.h"

#include <sstream>

namespace pc_test {

using vorn_test::Side;

const std::vector<PlayCase>& PlayCases() {
  static const std::vector<PlayCase> cases = {
      {"speaker_square",
       VORN_SPEAKER_SQUARE_DATA,
       TestDriver::kSpeakerSquare,
       4,
       60,
       0,
       {Side::kMix}},
      {"speaker_pwm_speed_60",
       VORN_SPEAKER_PWM_DATA,
       TestDriver::kSpeakerPwm,
       4,
       60,
       0,
       {Side::kMix}},
      {"speaker_pwm_speed_140",
       VORN_SPEAKER_PWM_DATA,
       TestDriver::kSpeakerPwm,
       4,
       140,
       0,
       {Side::kMix}},
      {"sb_direct_speed_60", VORN_SB_DIRECT_DATA, TestDriver::kSbDirect, 3, 60, 5, {Side::kMix}},
      {"sb_direct_on_the_pro_speed_100",
       VORN_SB_DIRECT_DATA,
       TestDriver::kSbDirect,
       6,
       100,
       7,
       {Side::kMix}},
      // Stereo above the normal mode's rate: high-speed DMA.
      {"sbpro_dma_irq_5_speed_60",
       VORN_SBPRO_DMA_DATA,
       TestDriver::kSbProDma,
       6,
       60,
       5,
       {Side::kLeft, Side::kRight}},
      {"sbpro_dma_irq_7_speed_140",
       VORN_SBPRO_DMA_DATA,
       TestDriver::kSbProDma,
       6,
       140,
       7,
       {Side::kLeft, Side::kRight}},
      // The Sound Blaster: the two sides mixed to mono.
      {"sbpro_dma_mono_irq_5_speed_80",
       VORN_SBPRO_DMA_DATA,
       TestDriver::kSbProDma,
       3,
       80,
       5,
       {Side::kMix}},
  };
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
