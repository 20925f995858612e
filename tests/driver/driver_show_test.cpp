// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program headless with good and bad driver and song files: what a person sees
// (the report, the show, the end screen), the exit code, and what the trace and the sound say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "hosts/headless/headless_audio.h"
#include "music/card_mixer.h"
#include "music/emulated_driver.h"
#include "platform/clock.h"
#include "support/driver_fixture.h"
#include "support/fixture_module.h"

namespace driver_test {
namespace {

using vorn_test::JsonObject;

std::vector<std::uint8_t> BuiltDriverFile() {
  const std::string bytes = vorn_test::ReadFile(std::string(VORN_BIN_DIR) + "/VORN2_2.dat");
  return {bytes.begin(), bytes.end()};
}

// Rows 0..7 set the volumes 8, 16, 24, 32 and rows 8..15 40, 48, 56, 64, over and over.
std::vector<std::uint8_t> SteppedSong() {
  std::vector<FixtureNote> notes;
  for (int row = 0; row < kRowsPerPattern; row += 8) {
    const int base = (row / 8) % 2 == 0 ? 8 : 40;
    for (int c = 0; c < kChannels; ++c) {
      notes.push_back({0, row, c, row == 0 ? kPeriodC2 : 0, row == 0 ? kSquareSample : 0,
                       kSetVolume, base + 8 * c});
    }
  }
  return MakeFixtureModule(notes);
}

std::array<long, 4> SteppedVolumes(double song_seconds) {
  const int row =
      static_cast<int>(song_seconds / RowSeconds(music::MixingRate(60))) % kRowsPerPattern;
  const long base = (row / 8) % 2 == 0 ? 8 : 40;
  return {base, base + 8, base + 16, base + 24};
}

struct Show {
  vorn_test::CaptureRun run;
  std::vector<JsonObject> trace;
  JsonObject summary;
};

// Runs the program in a folder holding the given files (nullptr: left out; an empty vector
// with `folder` set: a folder of that name).
Show RunShow(const std::string& name, const std::vector<std::uint8_t>* driver_file,
             const std::vector<std::uint8_t>* song, std::vector<std::string> extra = {},
             const std::string& keys = "1 1 1 4 @6s Space") {
  const std::string dir = vorn_test::FreshDirectory("driver-show-" + name + "-data");
  if (driver_file) vorn_test::WriteFile(dir + "/VORN2_2.dat", *driver_file);
  if (song) vorn_test::WriteFile(dir + "/VORN2_1.dat", *song);
  Show show;
  const std::string trace = dir + "/trace.jsonl";
  std::vector<std::string> args = {"--dir",   dir,   "--keys",        keys,
                                   "--trace", trace, "--max-seconds", "60"};
  args.insert(args.end(), extra.begin(), extra.end());
  show.run = vorn_test::RunCapture("driver-show-" + name, args);
  show.trace = vorn_test::ReadTrace(trace);
  show.summary = vorn_test::ReadSummary(show.run.out_dir);
  return show;
}

bool EnteredGraphics(const Show& show) {
  for (const JsonObject& ev : show.trace) {
    if (ev.at("ev").text == "mode" && ev.at("mode").Int() == 19) return true;
  }
  return false;
}

std::vector<long> EntriesCalled(const Show& show) {
  std::vector<long> entries;
  for (const JsonObject& ev : show.trace) {
    if (ev.at("ev").text == "driver" && ev.at("op").text == "CallEntry") {
      entries.push_back(static_cast<long>(ev.at("args").array.at(0)));
    }
  }
  return entries;
}

TEST(DriverShow, ADriverFileThatCannotBeReadStopsTheProgramBeforeAnyGraphics) {
  const std::vector<std::uint8_t> song = MakeFixtureModule({});
  const std::vector<std::uint8_t> five(5, 0x90);
  const std::vector<std::uint8_t> thirteen(13, 0x90);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* file;
    bool folder;
    int code;
  };
  const Case cases[] = {{"missing", nullptr, false, 2},
                        {"five-bytes", &five, false, 100},
                        {"thirteen-bytes", &thirteen, false, 100},
                        {"folder", nullptr, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = vorn_test::FreshDirectory(std::string("driver-bad-") + c.name);
    if (c.file) vorn_test::WriteFile(dir + "/VORN2_2.dat", *c.file);
    if (c.folder) std::filesystem::create_directory(dir + "/VORN2_2.dat");
    vorn_test::WriteFile(dir + "/VORN2_1.dat", song);
    const std::string trace = dir + "/trace.jsonl";
    const vorn_test::CaptureRun run =
        vorn_test::RunCapture(std::string("driver-bad-") + c.name + "-out",
                              {"--dir", dir, "--keys", vorn_test::kSetupKeys, "--trace", trace});
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at VORN2_2.dat.\r\n", c.code);
    EXPECT_EQ(run.process.exit_code, c.code);
    EXPECT_EQ(run.process.out, report);
    Show show;
    show.trace = vorn_test::ReadTrace(trace);
    EXPECT_FALSE(EnteredGraphics(show));
    // The report stands on the text screen too.
    EXPECT_EQ(vorn_test::ScreenLines(run.out_dir, "final")[0],
              std::string(report).substr(0, std::strlen(report) - 2));
  }
}

// Whatever the driver or the song, the show runs in full and the program ends with 0; a song
// that does not load silences entries 3, 4 and 5. A driver file that is not ours runs on the
// emulated PC, which ends these (an empty image, and bytes that are no code) at the song load.
TEST(DriverShow, ShowsWithoutMusicRunInFull) {
  const std::vector<std::uint8_t> good_driver = BuiltDriverFile();
  const std::vector<std::uint8_t> good_song = SteppedSong();
  const std::vector<std::uint8_t> head_only(14, 0);
  std::vector<std::uint8_t> garbage(3000);
  for (std::size_t i = 0; i < garbage.size(); ++i) {
    garbage[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  }
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* driver_file;
    const std::vector<std::uint8_t>* song;
    bool song_folder;
    long song_error;
  };
  const Case cases[] = {
      {"head-only-driver", &head_only, &good_song, false, music::kDriverEndedCode},
      {"garbage-driver", &garbage, &good_song, false, music::kDriverEndedCode},
      {"missing-song", &good_driver, nullptr, false, 2},
      {"garbage-song", &good_driver, &garbage, false, 11},
      {"folder-song", &good_driver, nullptr, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> extra;
    Show show = [&] {
      if (!c.song_folder) return RunShow(c.name, c.driver_file, c.song);
      const std::string dir =
          vorn_test::FreshDirectory(std::string("driver-show-") + c.name + "-data");
      std::filesystem::create_directory(dir + "/VORN2_1.dat");
      vorn_test::WriteFile(dir + "/VORN2_2.dat", *c.driver_file);
      Show s;
      const std::string trace = dir + "/trace.jsonl";
      s.run = vorn_test::RunCapture(
          std::string("driver-show-") + c.name,
          {"--dir", dir, "--keys", "1 1 1 4 @6s Space", "--trace", trace, "--max-seconds", "60"});
      s.trace = vorn_test::ReadTrace(trace);
      s.summary = vorn_test::ReadSummary(s.run.out_dir);
      return s;
    }();
    EXPECT_EQ(show.run.process.exit_code, 0);
    EXPECT_EQ(show.summary.at("ended").text, "exit");
    EXPECT_EQ(show.summary.at("song_error").Int(), c.song_error);
    EXPECT_EQ(show.run.process.out, "");
    EXPECT_TRUE(EnteredGraphics(show));
    EXPECT_EQ(EntriesCalled(show), (std::vector<long>{1, 2}));
    for (const JsonObject& ev : show.trace) {
      if (ev.at("ev").text == "level") {
        ASSERT_EQ(ev.at("v").Int(), 0);
      }
    }
  }
}

// The fixture song's volumes, as the meter reads them frame by frame.
TEST(DriverShow, TheMeterReadsTheVolumesBeingHeard) {
  const std::vector<std::uint8_t> driver_file = BuiltDriverFile();
  const std::vector<std::uint8_t> song = SteppedSong();
  const Show show = RunShow("stepped", &driver_file, &song);
  ASSERT_EQ(show.run.process.exit_code, 0);
  EXPECT_EQ(show.summary.at("song_error").Int(), 0);
  EXPECT_EQ(EntriesCalled(show), (std::vector<long>{1, 2, 3, 4, 5}));
  double started = -1;
  int checked = 0;
  std::array<long, 4> frame_levels{};
  for (const JsonObject& ev : show.trace) {
    if (ev.at("ev").text == "driver" && ev.at("op").text == "StartMusic") {
      started = ev.at("t").number;
    }
    if (ev.at("ev").text != "level" || started < 0) continue;
    const long ch = ev.at("ch").Int();
    frame_levels[ch - 1] = ev.at("v").Int();
    if (ch != 4) continue;
    // The sound heard at the start of the frame the meter is lit in.
    const auto first = static_cast<std::int64_t>(std::floor(started * 48000));
    const std::int64_t frame = platform::FramesBegun(std::llround(ev.at("t").number * 1e9)) - 1;
    const double heard = static_cast<double>(hosts::headless::AudioFramesAt(frame) - first) / 48000;
    const double in_row = std::fmod(heard, RowSeconds(music::MixingRate(60)));
    if (heard < 0 || in_row < 0.002 || in_row > RowSeconds(music::MixingRate(60)) - 0.002) continue;
    EXPECT_EQ(frame_levels, SteppedVolumes(heard)) << "at " << ev.at("t").number;
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

TEST(DriverShow, TheSameKeysGiveTheSameSound) {
  const std::vector<std::uint8_t> driver_file = BuiltDriverFile();
  const std::vector<std::uint8_t> song = SteppedSong();
  // The PC speaker on the slowest class: card 4, no IRQ, port 220h.
  std::string sound[2];
  for (int i = 0; i < 2; ++i) {
    const std::string wav =
        vorn_test::FreshDirectory("driver-wav-" + std::to_string(i)) + "/heard.wav";
    const Show show =
        RunShow("wav-" + std::to_string(i), &driver_file, &song, {"--wav", wav}, "3 1 @5s Space");
    ASSERT_EQ(show.run.process.exit_code, 0);
    for (const JsonObject& ev : show.trace) {
      if (ev.at("ev").text == "driver" && ev.at("op").text == "ConfigureDriver") {
        EXPECT_EQ(ev.at("args").array, (std::vector<double>{4, 140, 1, 0, 0x220}));
      }
    }
    sound[i] = vorn_test::ReadFile(wav);
    // Every frame of the run has its sound.
    const auto retraces = show.summary.at("virtual_seconds").number;
    EXPECT_NEAR(static_cast<double>(sound[i].size() - 44) / 4 / 48000, retraces, 0.02);
  }
  EXPECT_EQ(sound[0], sound[1]);
  EXPECT_NE(sound[0].find_first_not_of('\0', 44), std::string::npos);
}

}  // namespace
}  // namespace driver_test
