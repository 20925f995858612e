// SPDX-License-Identifier: GPL-2.0-or-later
// The native driver: the level words follow the volumes the song's pattern sets, at the moment
// the tick is heard; each card gives the sound its character; the speed sets the mixing rate;
// the sound is the same every time; the stop silences it; the 16-bit samples are rounded as
// the math library rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "driver/driver_calls.h"
#include "music/card_mixer.h"
#include "music/card_output.h"
#include "platform/clock.h"
#include "support/driver_fixture.h"
#include "support/fixture_module.h"

namespace driver_test {
namespace {

using music::MixerConfig;

constexpr int kRate = 48000;

// Rows 0..3 set volumes 16, 32, 48, 64; rows 4..7 64, 0, 8, 32; from row 8 on 1, 2, 3, 4.
std::vector<std::uint8_t> VolumeSong() {
  std::vector<FixtureNote> notes;
  const int first[] = {16, 32, 48, 64};
  const int second[] = {64, 0, 8, 32};
  for (int c = 0; c < kChannels; ++c) {
    notes.push_back({0, 0, c, kPeriodC2, kSquareSample, kSetVolume, first[c]});
    notes.push_back({0, 4, c, 0, 0, kSetVolume, second[c]});
    notes.push_back({0, 8, c, 0, 0, kSetVolume, c + 1});
  }
  return MakeFixtureModule(notes);
}

std::array<std::uint16_t, 4> VolumesOfRow(int row) {
  if (row < 4) return {16, 32, 48, 64};
  if (row < 8) return {64, 0, 8, 32};
  return {1, 2, 3, 4};
}

// One note on one channel for the whole pattern.
std::vector<std::uint8_t> OneNote(int channel, int period, int sample) {
  return MakeFixtureModule({{0, 0, channel, period, sample, 0, 0}});
}

struct Rendered {
  std::vector<std::int16_t> samples;  // left, right
  std::vector<music::TickLevels> ticks;
};

Rendered Render(const std::vector<std::uint8_t>& song, const MixerConfig& config, double seconds) {
  Rendered r;
  EXPECT_EQ(music::MixerLoad(song.data(), song.size()), 0);
  EXPECT_TRUE(music::MixerStart(config));
  const int frames = static_cast<int>(seconds * config.output_rate);
  r.samples.resize(2 * static_cast<std::size_t>(frames));
  constexpr int kPull = 777;  // pulls of any size give the same sound
  for (int at = 0; at < frames; at += kPull) {
    std::array<music::TickLevels, 32> ticks{};
    const int n = music::MixerRender(r.samples.data() + 2 * at, std::min(kPull, frames - at),
                                     ticks.data(), static_cast<int>(ticks.size()));
    r.ticks.insert(r.ticks.end(), ticks.begin(), ticks.begin() + n);
  }
  music::MixerUnload();
  return r;
}

MixerConfig Config(std::uint16_t card, std::uint16_t speed = 60, bool filters = true) {
  MixerConfig c;
  c.card = card;
  c.speed = speed;
  c.output_rate = kRate;
  c.filters = filters;
  return c;
}

class NativeDriverTest : public DriverTest {};

TEST_F(NativeDriverTest, EachTickCarriesThePatternsVolumes) {
  const Rendered r = Render(VolumeSong(), Config(3), 2.0);
  ASSERT_GE(r.ticks.size(), 99u);
  EXPECT_EQ(r.ticks[0].frame, 0);
  for (std::size_t i = 0; i < r.ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.ticks[i].levels, VolumesOfRow(static_cast<int>(i / 6)));
    // A tick lasts 20 ms: 960 frames (the player rounds it to whole mixed samples).
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(r.ticks[i].frame - r.ticks[i - 1].frame), 960, 4);
    }
  }
}

// Through the whole chain, in lock-step: the program's call, the host, the driver's service,
// the output pulled by the clock, the level words in DriverBlock read back by ChannelLevel.
TEST_F(NativeDriverTest, TheLevelWordsAreThoseOfTheMomentHeard) {
  Write("VORN2_2.dat", NativeDriverFile());
  Write("VORN2_1.dat", VolumeSong());
  driver::LoadDriver("VORN2_2.dat");
  driver::ConfigureDriver(3, 60, 1, 5, 0x220);
  driver::DriverInit();
  driver::LoadModule("VORN2_1.dat");
  ASSERT_EQ(driver::DriverError(), 0);
  driver::StartMusic();
  int checked = 0;
  for (std::int64_t frame = 1; frame < 200; ++frame) {
    hosts::headless::AudioAdvanceToFrame(frame);
    const double heard = static_cast<double>(hosts::headless::AudioFramesAt(frame)) / kRate;
    const double in_row = std::fmod(heard, RowSeconds(music::MixingRate(60)));
    if (in_row < 0.002 || in_row > RowSeconds(music::MixingRate(60)) - 0.002)
      continue;  // at a row's edge
    const auto expected = VolumesOfRow(static_cast<int>(heard / RowSeconds(music::MixingRate(60))));
    for (std::uint16_t c = 1; c <= 4; ++c) {
      EXPECT_EQ(driver::ChannelLevel(c), expected[c - 1]) << "frame " << frame << " ch " << c;
    }
    ++checked;
  }
  EXPECT_GT(checked, 150);
  driver::StopMusic();
  driver::DriverDone();
}

double Rms(const Rendered& r, std::size_t side) {
  double sum = 0;
  for (std::size_t i = side; i < r.samples.size(); i += 2) {
    sum += static_cast<double>(r.samples[i]) * r.samples[i];
  }
  return std::sqrt(sum / static_cast<double>(r.samples.size() / 2));
}

TEST_F(NativeDriverTest, TheCardsGiveTheSoundItsCharacter) {
  // Channel 1 plays on the left of a stereo card, channel 2 on the right.
  const auto left_noise = OneNote(0, kPeriodC2, kNoiseSample);
  const auto right_noise = OneNote(1, kPeriodC2, kNoiseSample);
  for (const std::uint16_t card : std::initializer_list<std::uint16_t>{3, 4}) {
    SCOPED_TRACE(card);
    for (const auto& song : {left_noise, right_noise}) {
      const Rendered r = Render(song, Config(card), 0.5);
      for (std::size_t i = 0; i < r.samples.size(); i += 2) {
        ASSERT_EQ(r.samples[i], r.samples[i + 1]) << "frame " << i / 2;
      }
      EXPECT_GT(Rms(r, 0), 500.0);
    }
  }
  // The Pro stands its channels hard apart: the other side hears no more than the 8-bit
  // mixer's rounding, one step of 256.
  const Rendered left = Render(left_noise, Config(6), 0.5);
  EXPECT_GT(Rms(left, 0), 500.0);
  EXPECT_LT(Rms(left, 1), 256.0);
  const Rendered right = Render(right_noise, Config(6), 0.5);
  EXPECT_GT(Rms(right, 1), 500.0);
  EXPECT_LT(Rms(right, 0), 256.0);
}

// Noise on all four channels, at four pitches: the mix spans the whole 8-bit range.
std::vector<std::uint8_t> LoudNoise() {
  const int periods[] = {kPeriodC2, kPeriodC3, kPeriodB3, 300};
  std::vector<FixtureNote> notes;
  for (int c = 0; c < kChannels; ++c) notes.push_back({0, 0, c, periods[c], kNoiseSample, 0, 0});
  return MakeFixtureModule(notes);
}

TEST_F(NativeDriverTest, TheSpeakerHasSixtyFourLevelsBeforeItsFilters) {
  const Rendered r = Render(LoudNoise(), Config(4, 60, false), 0.5);
  std::set<int> levels(r.samples.begin(), r.samples.end());
  EXPECT_LE(levels.size(), 64u);
  EXPECT_GT(levels.size(), 32u);
  for (const int v : levels) EXPECT_EQ((v / 256 + 126) % 4, 0) << v;
  // An 8-bit card keeps more.
  const Rendered sb = Render(LoudNoise(), Config(3, 60, false), 0.5);
  EXPECT_GT(std::set<int>(sb.samples.begin(), sb.samples.end()).size(), 64u);
}

// What a filter does to a steady level and to the steps between samples.
TEST_F(NativeDriverTest, TheFiltersShapeTheSound) {
  auto mean_of_last = [](const Rendered& r, double seconds) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    double sum = 0;
    for (std::size_t i = r.samples.size() - 2 * n; i < r.samples.size(); i += 2)
      sum += r.samples[i];
    return sum / static_cast<double>(n);
  };
  const auto constant = OneNote(0, kPeriodC2, kConstantSample);
  // A steady level passes a card, but not the speaker's high-pass.
  EXPECT_GT(mean_of_last(Render(constant, Config(3), 1.0), 0.2), 1000.0);
  EXPECT_LT(std::abs(mean_of_last(Render(constant, Config(4), 1.0), 0.2)), 50.0);
  // Each card's low-pass takes the sharp steps out of noise.
  auto step_energy = [](const Rendered& r) {
    double steps = 0;
    double total = 0;
    for (std::size_t i = 2; i < r.samples.size(); i += 2) {
      const double d = r.samples[i] - r.samples[i - 2];
      steps += d * d;
      total += static_cast<double>(r.samples[i]) * r.samples[i];
    }
    return steps / std::max(total, 1.0);
  };
  const auto noise = OneNote(0, kPeriodB3, kNoiseSample);
  for (const std::uint16_t card : std::initializer_list<std::uint16_t>{3, 6, 4}) {
    SCOPED_TRACE(card);
    EXPECT_LT(step_energy(Render(noise, Config(card), 0.5)),
              0.3 * step_energy(Render(noise, Config(card, 60, false), 0.5)));
  }
}

TEST_F(NativeDriverTest, TheSpeedIsTheTimeBetweenMixedSamples) {
  // A high note of noise: nearly every mixed sample differs from the one before.
  const auto noise = OneNote(0, kPeriodB3, kNoiseSample);
  for (const std::uint16_t speed : std::initializer_list<std::uint16_t>{140, 100, 80, 60}) {
    SCOPED_TRACE(speed);
    const Rendered r = Render(noise, Config(3, speed, false), 1.0);
    int changes = 0;
    for (std::size_t i = 2; i < r.samples.size(); i += 2)
      changes += r.samples[i] != r.samples[i - 2];
    const int rate = music::MixingRate(speed);
    EXPECT_EQ(rate, static_cast<int>(std::lround(1e6 / speed)));
    EXPECT_LE(changes, rate);
    EXPECT_GE(changes, rate * 95 / 100);
  }
}

TEST_F(NativeDriverTest, TheSameSongAndSettingsSoundTheSame) {
  for (const std::uint16_t card : std::initializer_list<std::uint16_t>{3, 6, 4}) {
    const Rendered a = Render(VolumeSong(), Config(card, 80), 1.0);
    const Rendered b = Render(VolumeSong(), Config(card, 80), 1.0);
    EXPECT_EQ(a.samples, b.samples) << card;
  }
}

// The sound as heard: the clock's frames of sound exist, silence before the start and after
// the stop.
TEST_F(NativeDriverTest, TheStopSilencesTheSound) {
  const std::string wav = Path("heard.wav");
  hosts::headless::SetWavOutput(wav);
  Write("VORN2_2.dat", NativeDriverFile());
  Write("VORN2_1.dat", OneNote(0, kPeriodC2, kSquareSample));
  driver::LoadDriver("VORN2_2.dat");
  driver::ConfigureDriver(6, 60, 1, 5, 0x220);
  driver::DriverInit();
  driver::LoadModule("VORN2_1.dat");
  hosts::headless::AudioAdvanceToFrame(10);
  driver::StartMusic();
  hosts::headless::AudioAdvanceToFrame(80);
  driver::StopMusic();
  hosts::headless::AudioAdvanceToFrame(100);
  driver::DriverDone();
  hosts::headless::FinishAudio();

  const std::string bytes = vorn_test::ReadFile(wav);
  ASSERT_EQ(bytes.size(), 44 + 4 * static_cast<std::size_t>(hosts::headless::AudioFramesAt(100)));
  auto left = [&](std::int64_t frame) {
    const std::size_t at = 44 + 4 * static_cast<std::size_t>(frame);
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8);
  };
  const std::int64_t start = hosts::headless::AudioFramesAt(10);
  const std::int64_t stop = hosts::headless::AudioFramesAt(80);
  const std::int64_t end = hosts::headless::AudioFramesAt(100);
  int sounding = 0;
  for (std::int64_t f = 0; f < end; ++f) {
    if (f < start || f >= stop) {
      ASSERT_EQ(left(f), 0) << f;
    } else {
      sounding += left(f) != 0;
    }
  }
  EXPECT_GT(sounding, (stop - start) / 2);
}

// The samples are rounded without the math library's lround, to the same values: at every
// half-way point of the output's range and on either side of it, at the clipping bounds, and
// beyond them.
TEST(CardOutput, SamplesRoundAsLroundDoes) {
  auto reference = [](double v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(v * 256.0, -32768.0, 32767.0)));
  };
  std::vector<double> levels = {0.0,    -0.0, 1e-300, -1e-300,  127.99,
                                -128.0, 1e9,  -1e9,   HUGE_VAL, -HUGE_VAL};
  for (int k = -33000; k <= 33000; ++k) {
    for (const double at : {k + 0.5, static_cast<double>(k), k + 0.25}) {
      const double v = at / 256.0;
      levels.insert(levels.end(), {v, std::nextafter(v, -1e9), std::nextafter(v, 1e9)});
    }
  }
  for (const double v : levels) ASSERT_EQ(music::ToOutput(v), reference(v)) << v;
  EXPECT_EQ(music::ToOutput(std::nan("")), 0);
}

}  // namespace
}  // namespace driver_test
