// SPDX-License-Identifier: GPL-2.0-or-later
// driver-sync: how well what the meter reads agrees with what is heard, and what the audio side
// costs, with the native driver playing through the window backend's sound output (an SDL
// device, or, when there is none, nothing, pulled at the real pace by the program's own thread
// as the window's clock pulls it; SDL_AUDIODRIVER chooses).
//
// A test song strikes a note on channel 1 every 0.96 s and cuts it 0.24 s later. For every
// strike and cut the program finds, in the sound the output pulled, the moment it is heard
// (the output's own estimate: the pull's time plus the device's latency), and compares it with
//   - the moment the level word changes (polled every 0.2 ms), and
//   - the first retrace (70.0863 Hz) at which the meter, reading once per frame, sees it.
// It also counts pulls that came later than one and a half buffers after the one before (the
// device ran short), and, in a second phase with nobody polling, the process's processor time
// while the music plays: the audio side's share of one core.
//   driver-sync [--seconds S] [--cpu-seconds S]
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver_calls.h"
#include "driver/driver_loader.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "music/native_driver.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/fixture_module.h"

namespace {

using namespace driver_test;

constexpr std::int64_t kNs = 1'000'000'000;
constexpr std::size_t kMaxPulls = 1 << 20;

std::int64_t Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kNs + t.tv_nsec;
}

std::int64_t ProcessCpu() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kNs + t.tv_nsec;
}

// What the monitor saw: per pull its time, its heard time, and the sound's edges in it.
struct Edge {
  std::int64_t heard;
  bool strike;
};
struct Watch {
  std::mutex lock;
  std::vector<Edge> edges;
  std::vector<std::int64_t> pull_times;
  bool loud = false;
  std::int64_t quiet_run = 0;
  int rate = 48000;
};
Watch watch;

void Monitor(const std::int16_t* frames, int count, std::int64_t heard_at) {
  const std::int64_t now = Now();
  std::lock_guard lock(watch.lock);
  if (watch.pull_times.size() < kMaxPulls) watch.pull_times.push_back(now);
  for (int i = 0; i < count; ++i) {
    const int v = std::abs(static_cast<int>(frames[2 * i]));
    const std::int64_t at = heard_at + static_cast<std::int64_t>(i) * kNs / watch.rate;
    if (!watch.loud && v > 2000) {
      watch.loud = true;
      watch.edges.push_back({at, true});
    }
    // A cut: a tenth of a millisecond and more without a large sample.
    watch.quiet_run = v < 400 ? watch.quiet_run + 1 : 0;
    if (watch.loud && watch.quiet_run > watch.rate / 1000) {
      watch.loud = false;
      watch.edges.push_back({at - watch.quiet_run * kNs / watch.rate, false});
    }
  }
}

std::vector<std::uint8_t> StrikeSong() {
  std::vector<FixtureNote> notes;
  for (int row = 0; row < kRowsPerPattern; row += 8) {
    notes.push_back({0, row, 0, kPeriodC3, kSquareSample, kSetVolume, 64});
    notes.push_back({0, row + 2, 0, 0, 0, kSetVolume, 0});
  }
  return MakeFixtureModule(notes);
}

struct Stats {
  std::vector<double> ms;
  void Add(double v) { ms.push_back(v); }
  void Print(const char* what, double within = 0) const {
    if (ms.empty()) {
      std::printf("%-44s no samples\n", what);
      return;
    }
    if (within > 0) {
      const auto in = std::count_if(ms.begin(), ms.end(), [&](double v) { return v <= within; });
      std::printf("%-44s %td of %zu within %.0f ms\n", what, in, ms.size(), within);
    }
    double sum = 0;
    double lo = ms[0];
    double hi = ms[0];
    for (const double v : ms) {
      sum += v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    std::printf("%-44s mean %+7.2f ms  min %+7.2f  max %+7.2f  (%zu)\n", what,
                sum / static_cast<double>(ms.size()), lo, hi, ms.size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  double cpu_seconds = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--cpu-seconds") == 0) cpu_seconds = std::atof(argv[i + 1]);
  }
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("driver-sync-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(VORN_BIN_DIR) + "/VORN2_2.dat", dir + "/VORN2_2.dat");
  {
    const std::vector<std::uint8_t> song = StrikeSong();
    std::ofstream(dir + "/VORN2_1.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()),
               static_cast<std::streamsize>(song.size()));
  }
  platform::SetDataDirectories({dir});

  driver::LoadDriver("VORN2_2.dat");
  driver::ConfigureDriver(6, 60, 1, 5, 0x220);
  driver::DriverInit();
  driver::LoadModule("VORN2_1.dat");
  if (driver::DriverError() != 0) {
    std::fprintf(stderr, "driver-sync: the song did not load (%u)\n", driver::DriverError());
    return 1;
  }
  const platform::AudioDevice device = music::NativeDriverOutput();
  watch.rate = device.rate;
  std::printf("output: %s, %d Hz, %d frames a pull, latency %.2f ms\n",
              device.real ? "a sound device" : "no sound (pulled at the real pace, nothing heard)",
              device.rate, device.buffer_frames, static_cast<double>(device.latency) / 1e6);
  music::SetNativeDriverMonitor(Monitor);

  // Phase 1: the level word polled finely, and as the meter reads it, once per frame.
  struct Change {
    std::int64_t at;
    std::uint16_t level;
  };
  std::vector<Change> word_changes;
  std::vector<Change> meter_changes;
  const std::int64_t start = Now();
  driver::StartMusic();
  std::uint16_t word = 0;
  std::uint16_t meter = 0;
  // The first retrace to come is retrace 0, 13 ms after the start: the song's first strike is
  // heard at once, and a meter that began at retrace 1 saw it 27 ms late.
  std::int64_t frame = 0;
  const std::int64_t end = start + static_cast<std::int64_t>(seconds * kNs);
  while (Now() < end) {
    const std::int64_t now = Now();
    const std::uint16_t level = driver::ChannelLevel(1);
    if (level != word) word_changes.push_back({now, word = level});
    const std::int64_t retrace = start + platform::RetraceStart(frame);
    if (now >= retrace) {
      if (level != meter) meter_changes.push_back({retrace, meter = level});
      // The next retrace to come. (Counting the frames begun instead skipped one whenever this
      // look came more than a millisecond after its retrace, past the frame's end, as a busy
      // machine's late wake does: the meter was then a frame late.)
      frame = platform::RetracesBegun(now - start);
    }
    hosts::sdl_audio::CatchUpUnheardSound();
    timespec pause{0, 200'000};
    ::nanosleep(&pause, nullptr);
  }

  std::vector<Edge> edges;
  std::vector<std::int64_t> pulls;
  {
    std::lock_guard lock(watch.lock);
    edges = watch.edges;
    pulls = watch.pull_times;
  }
  Stats word_stats;
  Stats meter_stats;
  auto match = [](const std::vector<Change>& changes, const Edge& e, Stats& stats) {
    // The change of the same kind nearest to the edge.
    const Change* best = nullptr;
    for (const Change& c : changes) {
      if ((c.level != 0) != e.strike) continue;
      if (!best || std::llabs(c.at - e.heard) < std::llabs(best->at - e.heard)) best = &c;
    }
    if (best && std::llabs(best->at - e.heard) < kNs / 4) {
      stats.Add(static_cast<double>(best->at - e.heard) / 1e6);
    }
  };
  for (const Edge& e : edges) {
    if (e.heard > end - kNs / 4) continue;
    match(word_changes, e, word_stats);
    match(meter_changes, e, meter_stats);
  }
  int late = 0;
  const double buffer_ns =
      device.buffer_frames > 0 ? static_cast<double>(device.buffer_frames) * kNs / device.rate : 0;
  for (std::size_t i = 1; i < pulls.size(); ++i) {
    if (buffer_ns > 0 && static_cast<double>(pulls[i] - pulls[i - 1]) > 1.5 * buffer_ns) ++late;
  }
  std::printf("played %.1f s: %zu strikes and cuts heard, %zu pulls, %d late pulls\n", seconds,
              edges.size(), pulls.size(), late);
  word_stats.Print("level word change - sound heard");
  meter_stats.Print("meter reading (per frame) - sound heard", 15);

  // Phase 2: nobody polls; the process's processor time is the audio side's.
  music::SetNativeDriverMonitor(nullptr);
  const std::int64_t cpu_before = ProcessCpu();
  const std::int64_t wall_before = Now();
  // Where nothing hears the sound, the window's clock pulls it once a frame.
  while (Now() - wall_before < static_cast<std::int64_t>(cpu_seconds * kNs)) {
    hosts::sdl_audio::CatchUpUnheardSound();
    std::this_thread::sleep_for(std::chrono::nanoseconds(platform::FrameStart(1)));
  }
  const std::int64_t cpu = ProcessCpu() - cpu_before;
  const std::int64_t wall = Now() - wall_before;
  std::printf("audio side: %.3f%% of one core over %.1f s\n",
              100.0 * static_cast<double>(cpu) / static_cast<double>(wall),
              static_cast<double>(wall) / 1e9);

  driver::StopMusic();
  driver::DriverDone();
  driver::FreeDriver();
  std::filesystem::remove_all(dir);
  return 0;
}
