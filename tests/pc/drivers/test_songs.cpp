// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_songs.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "support/reference_pc.h"

namespace pc_test {
namespace {

using vorn_test::Side;

// A read past the end gives 0, so a missing or truncated song yields a zero note count or zeroed
// fields instead of reading out of bounds. The cast to unsigned char keeps bytes from 80h up from
// turning negative.
unsigned Byte(const std::string& s, std::size_t at) {
  return at < s.size() ? static_cast<unsigned char>(s[at]) : 0U;
}

// Low byte first: the bytes 34h 12h give 1234h.
unsigned Word(const std::string& s, std::size_t at) {
  return Byte(s, at) | Byte(s, at + 1) << 8;
}

// Lays notes end to end: any start already set is overwritten with the plan's length so far. Rests
// must be appended too, or every later note would be planned too early.
void Append(SongPlan& plan, PlannedNote note) {
  note.start = plan.seconds;
  plan.seconds += note.seconds;
  plan.notes.push_back(note);
}

// "SQT1": PIT divisors and BIOS ticks; the level in channel 1; no volume.
void PlanSquare(const std::string& s, SongPlan& plan) {
  // Lets CompareNotes take a first note up to one tick short, and later notes that much closer to
  // it.
  plan.first_note_slack = vorn_test::kBiosTickSeconds;
  plan.volume_shapes_sound = false;
  for (unsigned i = 0, n = Word(s, 4); i < n; ++i) {
    const std::size_t at = 6 + 4 * i;
    const unsigned divisor = Word(s, at);
    PlannedNote note;
    // A divisor of 0 is a rest, and must not reach the division. A divisor of 2712 gives about 440
    // Hz.
    note.hz = divisor != 0 ? 1193182.0 / divisor : 0;
    note.seconds = Byte(s, at + 2) * vorn_test::kBiosTickSeconds;
    // Any value above 0 will do; with 0, Tones would drop the note as silent.
    note.volume = 1;
    note.levels = {static_cast<std::uint16_t>(Byte(s, at + 3)), 0, 0, 0};
    Append(plan, note);
  }
}

// "PWM1": a wave, then Hz, fiftieths of a second and a volume shown in all four channels. The
// volume sets the pulse widths' swing, but what the speaker makes of it depends on the pitch too.
void PlanPwm(const std::string& s, SongPlan& plan) {
  plan.volume_shapes_sound = false;
  // The count is a single byte here, so a song holds at most 255 notes.
  for (unsigned i = 0, n = Byte(s, 36); i < n; ++i) {
    const std::size_t at = 37 + 4 * i;
    PlannedNote note;
    note.hz = Word(s, at);
    note.seconds = Byte(s, at + 2) / 50.0;
    const auto volume = static_cast<std::uint16_t>(Byte(s, at + 3));
    note.volume = volume / 64.0;
    note.levels = {volume, volume, volume, volume};
    Append(plan, note);
  }
}

// "SBD1": Hz, milliseconds, a volume, and the channel that shows it.
void PlanSbDirect(const std::string& s, SongPlan& plan) {
  for (unsigned i = 0, n = Word(s, 4); i < n; ++i) {
    const std::size_t at = 6 + 6 * i;
    PlannedNote note;
    note.hz = Word(s, at);
    note.seconds = Word(s, at + 2) / 1000.0;
    const auto volume = static_cast<std::uint16_t>(Byte(s, at + 4));
    note.volume = volume / 64.0;
    const unsigned channel = Byte(s, at + 5);
    // Channels count from 1. With any other number the note still sounds, but its level words stay
    // as they were, and the index stays inside the array.
    if (channel >= 1 && channel <= 4) note.levels[channel - 1] = volume;
    Append(plan, note);
  }
}

// "STE1": a left and a right pitch, hundredths of a second, a left and a right volume shown in
// channels 1 and 2.
void PlanSbPro(const std::string& s, Side side, SongPlan& plan) {
  plan.volume_shapes_sound = side != Side::kMix;
  for (unsigned i = 0, n = Word(s, 4); i < n; ++i) {
    const std::size_t at = 6 + 8 * i;
    const double left_hz = Word(s, at);
    const double right_hz = Word(s, at + 2);
    const auto left_volume = static_cast<std::uint16_t>(Byte(s, at + 6));
    const auto right_volume = static_cast<std::uint16_t>(Byte(s, at + 7));
    PlannedNote note;
    note.seconds = Word(s, at + 4) / 100.0;
    note.levels = {left_volume, right_volume, 0, 0};
    const bool left = left_hz > 0 && left_volume > 0;
    const bool right = right_hz > 0 && right_volume > 0;
    // When both sides sound in the mix, the larger volume gives the expected pitch, and a tie goes
    // to the left. Left 440 Hz at 32 against right 660 Hz at 48 is planned as 660 Hz at 0.75.
    if (side == Side::kLeft || (side == Side::kMix && left && left_volume >= right_volume)) {
      note.hz = left ? left_hz : 0;
      note.volume = left_volume / 64.0;
    } else if (side == Side::kRight || (side == Side::kMix && right)) {
      note.hz = right ? right_hz : 0;
      note.volume = right_volume / 64.0;
    }
    Append(plan, note);
  }
}

}  // namespace

// Rests are left out, but the notes kept hold their start times, so the gaps still count.
std::vector<PlannedNote> SongPlan::Tones() const {
  std::vector<PlannedNote> tones;
  for (const PlannedNote& note : notes) {
    if (note.hz > 0 && note.volume > 0) tones.push_back(note);
  }
  return tones;
}

// The side matters to the stereo format alone, and there it changes pitch and volume but not times
// or level words, so a plan for either side serves to check levels.
SongPlan PlanSong(TestDriver driver, const std::string& song_file, Side side) {
  SongPlan plan;
  switch (driver) {
    case TestDriver::kSpeakerSquare:
      PlanSquare(song_file, plan);
      break;
    case TestDriver::kSpeakerPwm:
      PlanPwm(song_file, plan);
      break;
    case TestDriver::kSbDirect:
      PlanSbDirect(song_file, plan);
      break;
    case TestDriver::kSbProDma:
      PlanSbPro(song_file, side, plan);
      break;
  }
  return plan;
}

// Notes are paired by index, so a differing count is reported alone, before any pair is compared.
// An empty result means agreement.
std::string CompareNotes(const std::vector<vorn_test::HeardNote>& heard, const SongPlan& plan,
                         double pitch_tolerance, double rate_error) {
  std::ostringstream out;
  const std::vector<PlannedNote> tones = plan.Tones();
  if (heard.size() != tones.size()) {
    out << "heard " << heard.size() << " notes, the song has " << tones.size() << ":";
    for (const auto& h : heard) out << " " << h.Hz() << " Hz at " << h.start << " s;";
    out << "\n";
    return out.str();
  }
  double loudness_per_volume = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const PlannedNote& tone = tones[i];
    const vorn_test::HeardNote& note = heard[i];
    const double period = 1 / tone.hz;
    const double pitch = note.Hz() / tone.hz - 1;
    if (std::fabs(pitch) > pitch_tolerance) {
      out << "note " << i << ": " << note.Hz() << " Hz, the song's " << tone.hz << " Hz ("
          << 100 * pitch << " %)\n";
    }
    // Its length in periods, which a recording's clock does not change.
    const double seconds_min = i == 0 ? tone.seconds - plan.first_note_slack : tone.seconds;
    // A 440 Hz note of 0.5 s has 220 periods, and 217 to 221 pass.
    if (note.periods < tone.hz * seconds_min - 3 || note.periods > tone.hz * tone.seconds + 1) {
      out << "note " << i << ": " << note.periods << " periods, the song's "
          << tone.hz * tone.seconds << "\n";
    }
    if (i > 0) {
      const double planned = tone.start - tones[0].start;
      const double late = note.start - heard[0].start - planned;
      const double tolerance = 2 * period + 0.003 + rate_error * planned;
      // The early limit is wider because a first note heard late makes all the later ones seem
      // early by as much.
      if (late > tolerance || late < -tolerance - plan.first_note_slack) {
        out << "note " << i << " begins " << 1000 * late << " ms off the song's time\n";
      }
    }
    if (plan.volume_shapes_sound) {
      const double ratio = note.rms / tone.volume;
      // The first note sets the scale, so only loudness relative to it is checked.
      if (i == 0) loudness_per_volume = ratio;
      if (std::fabs(ratio / loudness_per_volume - 1) > 0.2) {
        out << "note " << i << ": loudness " << note.rms << " for volume " << tone.volume
            << ", out of step with the first note's\n";
      }
    }
  }
  return out.str();
}

bool LevelsFit(const SongPlan& plan, double t, const std::array<std::uint16_t, 4>& levels,
               double slack) {
  const std::array<std::uint16_t, 4> none{};
  // Around the song's two ends, and after it, the meter may read nothing at all.
  if ((t < slack || t > plan.seconds - slack) && levels == none) return true;
  for (const PlannedNote& note : plan.notes) {
    // Widened windows overlap: with a slack of 0.1 s and a change at 1 s, a reading at 1.05 s may
    // show either note, but all four words must come from the same one.
    if (t >= note.start - slack && t < note.start + note.seconds + slack && levels == note.levels) {
      return true;
    }
  }
  return false;
}

}  // namespace pc_test
