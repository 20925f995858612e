// SPDX-License-Identifier: GPL-2.0-or-later
// @song-end in a key script: the key comes once the song has played once to its loop point, so a
// recording of the whole show needs no knowledge of the song's length; where no loop point can
// be known (a song that does not load, a driver of the period), the key comes at once and one
// line says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/data_cases.h"

namespace {

// The times of the music's start and of the switch back to the text mode after the show.
struct ShowTimes {
  double music = -1;
  double text_mode = -1;
};

ShowTimes TimesOf(const std::string& trace) {
  ShowTimes times;
  for (const vorn_test::JsonObject& event : vorn_test::ReadTrace(trace)) {
    const std::string& ev = event.at("ev").text;
    if (ev == "driver" && event.at("op").text == "StartMusic") times.music = event.at("t").number;
    if (ev == "mode" && event.at("mode").Int() == 3 && times.music >= 0 && times.text_mode < 0) {
      times.text_mode = event.at("t").number;
    }
  }
  return times;
}

// The song runs 2:09 before it loops back (docs/song.md); as heard, its ticks of whole mixed
// samples make it a little shorter. The key then ends the show within a glyph and its fade-out.
TEST(SongEnd, TheKeyComesWhenTheSongHasPlayedOnce) {
  const std::string trace = vorn_test::FreshDirectory("song-end-trace") + "/trace.jsonl";
  const auto run =
      vorn_test::RunCapture("song-end", {"--keys", "1 1 1 4 @song-end Space", "--trace", trace});
  ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.process.err, "");
  const ShowTimes times = TimesOf(trace);
  ASSERT_GE(times.music, 0);
  const double played = times.text_mode - times.music;
  EXPECT_GT(played, 128.5) << "the key came before the song's end";
  EXPECT_LT(played, 129.43 + 0.12 + 0.7) << "the key came long after the song's end";
}

TEST(SongEnd, WithoutALoopPointTheKeyComesAtOnceAndSaysWhy) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* line;
  };
  const std::string no_song = vorn_test::DataFolder(
      "song-end-no-song", vorn_test::FileShape::Of(vorn_test::ShippedDriverFile()),
      vorn_test::FileShape::Of({'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'}));
  std::vector<Case> cases = {
      {"a song that does not load",
       {"--dir", no_song},
       "vorn-capture: @song-end: no song plays (it could not be loaded); the key comes at once\n"},
  };
#ifdef SB_DIRECT_DATA
  cases.push_back({"a driver of the period",
                   {"--dir", SB_DIRECT_DATA},
                   "vorn-capture: @song-end: the music driver does not tell where its song "
                   "loops; the key comes at once\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string trace = vorn_test::FreshDirectory("song-end-at-once-trace") + "/trace.jsonl";
    std::vector<std::string> args = {"--keys", "1 1 1 4 @song-end Space", "--trace", trace};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = vorn_test::RunCapture("song-end-at-once", args);
    ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
    EXPECT_EQ(run.process.err, c.line);
    // The show ends after its first glyphs, not after a song's length.
    const ShowTimes times = TimesOf(trace);
    ASSERT_GE(times.text_mode, 0);
    EXPECT_LT(times.text_mode, 5.0);
  }
}

}  // namespace
