// SPDX-License-Identifier: GPL-2.0-or-later
// The notes in a recording, as the driver tests hear them, on recordings made to order: tones
// of every shape the drivers make, at the recording rates the tests meet, with and without a
// rest between them, with an offset, and made at a low sample rate and held.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/sound_analysis.h"

namespace {

using vorn_test::FindNotes;
using vorn_test::HeardNote;

enum class Shape { kSquare, kSine, kSawtooth };

struct Tone {
  double hz;  // 0: silence
  double seconds;
  double amplitude = 0.5;
  Shape shape = Shape::kSquare;
};

// The tones one after the other at `rate`, each made at `made_at` samples a second (0: the
// recording's rate) and held, with `offset` added throughout.
std::vector<float> Render(const std::vector<Tone>& tones, double rate, double made_at = 0,
                          double offset = 0) {
  std::vector<float> out;
  double phase = 0;  // in periods
  double t = 0;
  double held = 0;
  double next_made = 0;
  for (const Tone& tone : tones) {
    const double end = t + tone.seconds;
    for (; t < end; t += 1 / rate) {
      if (made_at == 0 || t >= next_made) {
        double v = 0;
        const double p = phase - std::floor(phase);
        if (tone.hz > 0) {
          switch (tone.shape) {
            case Shape::kSquare:
              v = p < 0.5 ? 1 : -1;
              break;
            case Shape::kSine:
              v = std::sin(2 * std::numbers::pi * p);
              break;
            case Shape::kSawtooth:
              v = 2 * p - 1;
              break;
          }
        }
        held = tone.amplitude * v;
        if (made_at != 0) {
          phase += tone.hz / made_at;
          next_made += 1 / made_at;
        }
      }
      if (made_at == 0) phase += tone.hz / rate;
      out.push_back(static_cast<float>(held + offset));
    }
  }
  return out;
}

void ExpectNotes(const std::vector<HeardNote>& heard, const std::vector<Tone>& tones,
                 double pitch_tolerance) {
  std::vector<std::pair<double, Tone>> sounding;  // start, tone
  double t = 0;
  for (const Tone& tone : tones) {
    if (tone.hz > 0) sounding.emplace_back(t, tone);
    t += tone.seconds;
  }
  ASSERT_EQ(heard.size(), sounding.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [start, tone] = sounding[i];
    EXPECT_NEAR(heard[i].Hz() / tone.hz, 1, pitch_tolerance);
    const double periods = tone.hz * tone.seconds;
    EXPECT_LE(heard[i].periods, periods);
    EXPECT_GE(heard[i].periods, periods - 3);
    EXPECT_GE(heard[i].start, start - 0.0005);
    EXPECT_LE(heard[i].start, start + 2 / tone.hz);
  }
}

TEST(FindNotes, HearsEveryToneAtItsPitchLengthAndTime) {
  const std::vector<Tone> tones = {
      {440, 0.4},
      {660, 0.3, 0.3},
      {0, 0.2},
      {880, 0.3, 0.5, Shape::kSawtooth},
      {330, 0.5, 0.4, Shape::kSine},  // right after the last: a change of pitch alone
      {550, 0.25, 0.1},
      {0, 0.1},
  };
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    ExpectNotes(FindNotes(Render(tones, rate), rate), tones, 0.0005);
    // A steady offset, as a speaker's resting level, changes nothing.
    ExpectNotes(FindNotes(Render(tones, rate, 0, 0.3), rate), tones, 0.0005);
  }
}

TEST(FindNotes, HearsTonesMadeAtALowRateAndHeld) {
  // A square wave from a phase step at 7143 samples a second: its periods are 8 or 9 samples,
  // and their mean is the pitch.
  const std::vector<Tone> tones = {{880, 0.25}, {440, 0.4}, {0, 0.2}, {550, 0.4}};
  ExpectNotes(FindNotes(Render(tones, 44100, 7143), 44100), tones, 0.002);
}

TEST(FindNotes, HearsNothingInSilenceOrInABlip) {
  EXPECT_TRUE(FindNotes(std::vector<float>(48000, 0.0F), 48000).empty());
  EXPECT_TRUE(FindNotes(std::vector<float>(48000, 0.25F), 48000).empty());
  // Five periods are no note.
  EXPECT_TRUE(FindNotes(Render({{0, 0.1}, {500, 0.01}, {0, 0.1}}, 48000), 48000).empty());
}

TEST(LoudnessOverTime, FollowsTheAmplitude) {
  const auto loudness = vorn_test::LoudnessOverTime(
      Render({{400, 0.5, 0.5}, {0, 0.25}, {400, 0.25, 0.25}}, 48000), 48000, 0.25);
  ASSERT_EQ(loudness.size(), 4U);
  EXPECT_NEAR(loudness[0], 0.5, 0.01);
  EXPECT_NEAR(loudness[1], 0.5, 0.01);
  EXPECT_NEAR(loudness[2], 0, 1e-9);
  EXPECT_NEAR(loudness[3], 0.25, 0.01);
}

}  // namespace
