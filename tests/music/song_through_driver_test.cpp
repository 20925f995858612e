// SPDX-License-Identifier: GPL-2.0-or-later
// The song played by the native driver, at every card setting, over its whole loop: it never
// clips and it is about as loud as commercial tracker music.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/capture_run.h"

namespace {

using namespace vorn_test;

struct Loudness {
  double rms_db = -200;
  double peak_db = -200;
  long clipped = 0;
};

// The 16-bit samples of a canonical WAV file between two times.
Loudness Measure(const std::string& wav, double from_s, double to_s) {
  const std::string data = ReadFile(wav);
  Loudness l;
  if (data.size() < 44) return l;
  const std::size_t start = 44 + 4 * static_cast<std::size_t>(from_s * 48000);
  const std::size_t end = std::min(data.size(), 44 + 4 * static_cast<std::size_t>(to_s * 48000));
  double sum = 0;
  double peak = 0;
  std::size_t n = 0;
  for (std::size_t i = start; i + 1 < end; i += 2) {
    std::int16_t s;
    std::memcpy(&s, data.data() + i, 2);
    const double v = s / 32768.0;
    sum += v * v;
    peak = std::max(peak, std::fabs(v));
    if (s == 32767 || s == -32768) ++l.clipped;
    ++n;
  }
  if (n == 0) return l;
  l.rms_db = 10 * std::log10(sum / static_cast<double>(n));
  l.peak_db = 20 * std::log10(peak);
  return l;
}

TEST(SongThroughDriver, NeverClipsAndIsAsLoudAsTrackerMusicAtEveryCard) {
  struct Case {
    const char* name;
    const char* setup;
  };
  // The loop lasts about 130 s; the music starts after the fade-in.
  const Case cases[] = {
      {"sound-blaster", "1 1 1 4"}, {"sound-blaster-pro", "2 2 2 1"}, {"pc-speaker", "3 2"}};
  for (const Case& c : cases) {
    const std::string wav = FreshDirectory(std::string("song-loudness-") + c.name) + "/song.wav";
    const auto run = RunCapture(std::string("song-loudness-run-") + c.name,
                                {"--keys", std::string(c.setup) + " @131.5s Space", "--wav", wav});
    ASSERT_EQ(run.process.exit_code, 0) << c.name << ": " << run.process.err;
    const Loudness l = Measure(wav, 0.7, 130.3);
    EXPECT_EQ(l.clipped, 0) << c.name;
    EXPECT_LT(l.peak_db, -0.5) << c.name;
    EXPECT_GE(l.rms_db, -20.0) << c.name;
    EXPECT_LE(l.rms_db, -12.0) << c.name;
  }
}

}  // namespace
