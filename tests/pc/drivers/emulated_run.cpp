// SPDX-License-Identifier: GPL-2.0-or-later
#include "emulated_run.h"

#include <map>

#include "support/capture_run.h"

namespace pc_test {
namespace {

// The setup dialogue's keys for a play's settings.
std::string SetupKeysFor(const PlayCase& play) {
  std::string keys;
  switch (play.card) {
    case 3:
      keys = "1 ";
      break;
    case 6:
      keys = "2 ";
      break;
    default:
      keys = "3 ";
      break;
  }
  // Only cards 3 and 6 are asked for IRQ and port; otherwise the speed follows at once. Card 6,
  // IRQ 7, port 0x220 and speed 80 give "2 2 2 3 ".
  if (play.card == 3 || play.card == 6) {
    keys += play.irq == 7 ? "2 " : "1 ";
    keys += play.port == 0x210 ? "1 " : "2 ";
  }
  switch (play.speed) {
    case 140:
      return keys + "1 ";
    case 100:
      return keys + "2 ";
    case 80:
      return keys + "3 ";
    default:
      return keys + "4 ";
  }
}

}  // namespace

// Turns four levels into eight bar lengths, then lists the entries each bar lights, bar by bar.
std::vector<int> MeterEntriesFor(const std::array<std::uint16_t, 4>& levels) {
  std::array<int, 8> b{};
  // Rounds to the nearest eighth and keeps the low byte: 20 gives 24 / 8 = 3, while 2044 gives
  // 256, which wraps to 0.
  for (int k = 0; k < 3; ++k) b[k] = static_cast<int>((levels[k] + 4U) / 8U % 256U);
  b[3] = static_cast<int>((levels[3] + 3U) / 6U % 256U);
  // The other four are means of neighbours, rounded up, going round from the fourth back to the
  // first.
  b[4] = (b[0] + b[1] + 1) / 2;
  b[5] = (b[1] + b[2] + 1) / 2;
  b[6] = (b[2] + b[3] + 1) / 2;
  b[7] = (b[3] + b[0] + 1) / 2;
  std::vector<int> entries;
  for (int k = 0; k < 8; ++k) {
    // Bars start 8 entries apart, so one longer than 8 runs into the next and entries can repeat.
    for (int j = 0; j < b[k]; ++j) entries.push_back((160 + 8 * k + j) % 256);
  }
  return entries;
}

EmulatedRun RunEmulated(const std::string& name, const PlayCase& play, double seconds) {
  EmulatedRun run;
  // The music starts within the first second of the show; the key ends it after the song.
  const std::string keys = SetupKeysFor(play) + "@" + std::to_string(1.5 + seconds) + "s Space";
  run.show = vorn_test::RunShow(name, {"--dir", play.data_dir, "--keys", keys});
  run.trace = vorn_test::ReadFile(run.show.out_dir + "/trace.jsonl");
  run.wav = vorn_test::ReadFile(run.show.out_dir + "/sound.wav");
  if (auto sound = vorn_test::ReadWav(run.show.out_dir + "/sound.wav")) run.sound = *sound;

  // Keyed by frame, so the readings come out in frame order, and several level events of one frame
  // fill one reading.
  std::map<long, LevelReading> frames;
  std::map<long, std::vector<int>> lit;
  for (const auto& ev : vorn_test::ReadTrace(run.show.out_dir + "/trace.jsonl")) {
    const std::string& what = ev.at("ev").text;
    const long frame = ev.at("f").Int();
    if (what == "driver" && ev.at("op").text == "StartMusic") {
      // The zero point for the readings' times; level and dac events count only while it is not
      // negative.
      run.music_start = ev.at("t").number;
    } else if (what == "driver" && ev.at("op").text == "CallEntry") {
      const auto& args = ev.at("args").array;
      if (!args.empty()) run.entries_called.push_back(static_cast<long>(args[0]));
    } else if (what == "level" && run.music_start >= 0) {
      LevelReading& r = frames[frame];
      r.seconds = ev.at("t").number - run.music_start;
      const long ch = ev.at("ch").Int();
      if (ch >= 1 && ch <= 4)
        r.levels[static_cast<std::size_t>(ch - 1)] = static_cast<std::uint16_t>(ev.at("v").Int());
    } else if (what == "dac" && run.music_start >= 0) {
      const auto& rgb = ev.at("rgb").array;
      const long i = ev.at("i").Int();
      // Lit means set to pure green from entry 160 up, where MeterEntriesFor starts.
      if (rgb.size() == 3 && rgb[0] == 0 && rgb[1] == 63 && rgb[2] == 0 && i >= 160) {
        lit[frame].push_back(static_cast<int>(i));
      }
    }
  }
  // Only frames with a level reading are kept; lit[frame] gives an empty list where nothing was
  // lit, so both vectors keep matching indices.
  for (const auto& [frame, reading] : frames) {
    run.readings.push_back(reading);
    run.lit.push_back(lit[frame]);
  }
  return run;
}

}  // namespace pc_test
