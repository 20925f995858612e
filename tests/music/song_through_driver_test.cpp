// SPDX-License-Identifier: GPL-2.0-or-later
// The song played by the native driver through the whole program, over its whole loop: it never
// clips and it is about as loud as commercial tracker music at every card; its channels are
// about as loud as each other; its return stands above its A section; and the level meter, fed
// from the traced channel levels, moves over its whole range without sitting still.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mod_file.h"
#include "picture/vu_meter.h"
#include "song_source.h"
#include "song_variants.h"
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

const song::Song& Source() {
  static const song::Song source = song::ReadSong(SONG_SOURCE);
  return source;
}

double SongSeconds() {
  static const double seconds = song::PlaySong(Source()).seconds;
  return seconds;
}

// A headless run of the show over one pass of the song on the Sound Blaster at the fastest
// setting, with the trace and the sound, from a folder that holds `song` and the driver.
struct LevelRead {
  long frame = 0;
  int channel = 0;
  std::uint16_t value = 0;
};

struct ShowRun {
  int exit_code = -1;
  std::string err;
  std::string wav;
  std::vector<LevelRead> levels;  // every level read of the trace, when traced
  double music_from = 0;          // virtual seconds of the first and last level read
  double music_to = 0;
};

// Folders are named after the test as well, since each test runs in a process of its own.
ShowRun RunShowWith(const std::string& name, const std::vector<std::uint8_t>& song, bool traced) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = FreshDirectory("song-show-" + test + "-" + name);
  WriteFile(dir + "/VORN2_1.dat", song);
  std::filesystem::copy_file(std::string(VORN_BIN_DIR) + "/VORN2_2.dat", dir + "/VORN2_2.dat");
  ShowRun show;
  show.wav = dir + "/song.wav";
  const std::string trace = dir + "/trace.jsonl";
  char end[32];
  std::snprintf(end, sizeof end, "@%.1fs", SongSeconds() + 1.0);  // the fade-in, then one pass
  std::vector<std::string> args = {
      "--dir", dir, "--keys", std::string(kSetupKeys) + end + " Space", "--wav", show.wav};
  if (traced) args.insert(args.end(), {"--trace", trace});
  const auto run = RunCapture("song-show-run-" + test + "-" + name, args);
  show.exit_code = run.process.exit_code;
  show.err = run.process.err;
  if (!traced) return show;
  // Only the level reads are kept: the whole trace of a pass holds half a million events.
  std::ifstream in(trace);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (line.find("\"ev\":\"level\"") == std::string::npos) continue;
    const std::optional<JsonObject> e = ParseJsonObject(line);
    if (!e) continue;
    show.levels.push_back({e->at("f").Int(), static_cast<int>(e->at("ch").Int()),
                           static_cast<std::uint16_t>(e->at("v").Int())});
    if (first) show.music_from = e->at("t").number;
    first = false;
    show.music_to = e->at("t").number;
  }
  return show;
}

const ShowRun& WholeSong() {
  static const ShowRun show = [] {
    std::ifstream in(std::string(VORN_BIN_DIR) + "/VORN2_1.dat", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return RunShowWith("whole", bytes, true);
  }();
  return show;
}

TEST(SongThroughDriver, NeverClipsAndIsAsLoudAsTrackerMusicAtEveryCard) {
  struct Case {
    const char* name;
    const char* setup;
  };
  // The loop lasts about 130 s; the music starts after the fade-in.
  const Case cases[] = {
      {"sound-blaster", "1 1 1 4"}, {"sound-blaster-pro", "2 2 2 1"}, {"pc-speaker", "3 2"}};
  char end[32];
  std::snprintf(end, sizeof end, " @%.1fs Space", SongSeconds() + 1.2);
  for (const Case& c : cases) {
    const std::string wav = FreshDirectory(std::string("song-loudness-") + c.name) + "/song.wav";
    const auto run = RunCapture(std::string("song-loudness-run-") + c.name,
                                {"--keys", std::string(c.setup) + end, "--wav", wav});
    ASSERT_EQ(run.process.exit_code, 0) << c.name << ": " << run.process.err;
    const Loudness l = Measure(wav, 0.7, SongSeconds());
    EXPECT_EQ(l.clipped, 0) << c.name;
    EXPECT_LT(l.peak_db, -0.5) << c.name;
    EXPECT_GE(l.rms_db, -20.0) << c.name;
    EXPECT_LE(l.rms_db, -12.0) << c.name;
    std::printf("%-18s RMS %.1f dBFS, peak %.1f dBFS\n", c.name, l.rms_db, l.peak_db);
  }
}

// The meter over the frames of one pass, from the traced level reads and the program's own bar
// rule. Each of the four channel bars lights its top step now and then but not most of the time
// (in 3 % to 30 % of the frames), holds no one height in more than 35 % of them, and passes
// through every height from 1 to 8 (each in at least 0.5 % of them), as notes rise and die away.
// Bar 4, whose level is divided by 6, spills past its own eight steps into bar 5 in fewer than 10 %
// of the frames.
TEST(SongOnTheMeter, EveryChannelBarMovesThroughItsWholeRange) {
  const ShowRun& show = WholeSong();
  ASSERT_EQ(show.exit_code, 0) << show.err;
  std::map<long, picture::ChannelLevels> frames;
  for (const LevelRead& read : show.levels) {
    frames[read.frame][static_cast<std::size_t>(read.channel - 1)] = read.value;
  }
  ASSERT_GT(static_cast<double>(frames.size()), 60.0 * SongSeconds()) << "the show saw the song";
  const double count = static_cast<double>(frames.size());
  for (std::size_t bar = 0; bar < 4; ++bar) {
    std::array<long, 256> at_height{};
    long top = 0;
    long spill = 0;
    for (const auto& [frame, levels] : frames) {
      const int height = picture::BarHeightsFor(levels)[bar];
      ++at_height[static_cast<std::size_t>(height)];
      top += height >= picture::kMeterStepsPerBar;
      spill += height > picture::kMeterStepsPerBar;
    }
    const auto most = std::max_element(at_height.begin(), at_height.end());
    const double top_share = static_cast<double>(top) / count;
    const double most_share = static_cast<double>(*most) / count;
    std::printf(
        "bar %zu: top step in %.1f %% of %zu frames, height %td most often (%.1f %%),"
        " above its own steps in %.1f %%; heights 0..8:",
        bar + 1, 100 * top_share, frames.size(), most - at_height.begin(), 100 * most_share,
        100 * static_cast<double>(spill) / count);
    for (int h = 0; h <= picture::kMeterStepsPerBar; ++h) {
      std::printf(" %.1f",
                  100 * static_cast<double>(at_height[static_cast<std::size_t>(h)]) / count);
    }
    std::printf("\n");
    SCOPED_TRACE("bar " + std::to_string(bar + 1));
    EXPECT_GE(top_share, 0.03);
    EXPECT_LE(top_share, 0.30);
    EXPECT_LE(most_share, 0.35) << "height " << most - at_height.begin();
    for (int h = 1; h <= picture::kMeterStepsPerBar; ++h) {
      EXPECT_GE(static_cast<double>(at_height[static_cast<std::size_t>(h)]) / count, 0.005)
          << "height " << h;
    }
    if (bar == 3) {
      EXPECT_LT(static_cast<double>(spill) / count, 0.10);
    }
  }
}

// The return is an arrival: heard through the driver it stands 1 to 2 dB above the A section
// (a little slack each way), from the orders that the song's own play-through places.
TEST(SongThroughDriver, TheReturnIsLouderThanTheASection) {
  const ShowRun& show = WholeSong();
  ASSERT_EQ(show.exit_code, 0) << show.err;
  const std::vector<double>& begins = song::PlaySong(Source()).order_seconds;
  ASSERT_GE(begins.size(), 19U);
  const auto section = [&](std::size_t first, std::size_t end) {
    return Measure(show.wav, show.music_from + begins[first], show.music_from + begins[end]).rms_db;
  };
  const double a = section(2, 6);
  const double back = section(14, 18);
  std::printf("A section RMS %.1f dBFS, the return %.1f dBFS\n", a, back);
  EXPECT_GE(back - a, 0.8);
  EXPECT_LE(back - a, 2.5);
}

// Heard through the driver, each channel alone is within 4 dB of the others, and all of them
// together stay as loud as the song's first version was (-18.9 dBFS RMS on the Sound Blaster).
TEST(SongThroughDriver, ChannelsAreAsLoudAsEachOther) {
  const ShowRun& whole = WholeSong();
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  const Loudness all = Measure(whole.wav, whole.music_from, whole.music_to);
  std::printf("whole song RMS %.1f dBFS, peak %.1f dBFS\n", all.rms_db, all.peak_db);
  EXPECT_NEAR(all.rms_db, -18.9, 1.5);

  std::array<double, 4> rms{};
  for (int channel = 0; channel < 4; ++channel) {
    const ShowRun show =
        RunShowWith("channel-" + std::to_string(channel + 1),
                    song_test::ModuleOf(song_test::OnlyChannel(Source(), channel)), false);
    ASSERT_EQ(show.exit_code, 0) << show.err;
    rms[static_cast<std::size_t>(channel)] =
        Measure(show.wav, whole.music_from, whole.music_to).rms_db;
    std::printf("channel %d alone: RMS %.1f dBFS\n", channel + 1,
                rms[static_cast<std::size_t>(channel)]);
  }
  const auto [quietest, loudest] = std::minmax_element(rms.begin(), rms.end());
  EXPECT_LE(*loudest - *quietest, 4.0)
      << "channel " << quietest - rms.begin() + 1 << " against " << loudest - rms.begin() + 1;
}

}  // namespace
