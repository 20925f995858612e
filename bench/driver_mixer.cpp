// SPDX-License-Identifier: GPL-2.0-or-later
// What the native driver's sound costs: rendering one second of the song at the output rate of
// 48000 Hz, for each card and speed. The time per iteration over one second is the audio side's
// share of one processor core (the level writer adds one wake-up per tick).
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/card_mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPull = 1024;

std::vector<std::uint8_t> Song() {
  std::ifstream in(std::string(VORN_BIN_DIR) + "/VORN2_1.dat", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RenderOneSecond(benchmark::State& state) {
  static const std::vector<std::uint8_t> song = Song();
  if (music::MixerLoad(song.data(), song.size()) != 0) {
    state.SkipWithError("the song in the build's bin folder does not load");
    return;
  }
  music::MixerConfig config;
  config.card = static_cast<std::uint16_t>(state.range(0));
  config.speed = static_cast<std::uint16_t>(state.range(1));
  config.output_rate = kRate;
  music::MixerStart(config);
  std::vector<std::int16_t> out(2 * kPull);
  std::array<music::TickLevels, 32> ticks{};
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += kPull) {
      music::MixerRender(out.data(), kPull, ticks.data(), static_cast<int>(ticks.size()));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["core_share_%"] = benchmark::Counter(
      0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  music::MixerUnload();
}

BENCHMARK(RenderOneSecond)
    ->ArgNames({"card", "speed"})
    ->Args({3, 60})
    ->Args({6, 60})
    ->Args({4, 60})
    ->Args({6, 140})
    ->Args({6, 100})
    ->Args({6, 80})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
