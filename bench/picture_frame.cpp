// SPDX-License-Identifier: GPL-2.0-or-later
// picture-frame: what one frame of the scroll costs the program, the wait for the retrace left
// out: the band's shift and new strip in VirtualScreen, its present to the framebuffer, the
// black-out of the meter's entries and the meter's update. The budget is 50 microseconds.
//
// The meter runs twice: as the show runs it (its levels from the driver, silent without one),
// and with every bar full and two of them spilling over, its most writes at the driver's levels.
// The "allocs" counter is the heap allocations per frame (none are expected).
#include <benchmark/benchmark.h>

#include <array>

#include "hosts/headless/headless_backend.h"
#include "picture/scroller.h"
#include "picture/vu_meter.h"
#include "platform/vga.h"

// Heap allocations so far (counted by the operator new of picture_alloc_count.cpp).
long AllocationsSoFar();

namespace {

std::array<std::uint8_t, platform::kFramebufferSize> virtual_screen{};

void SetUpShow() {
  platform::ResetVga();
  hosts::headless::Configure({});
  platform::SetVideoMode(platform::kGraphicsMode);
  picture::UseVirtualScreen(virtual_screen.data());
  picture::SetGlyphWidth(16);
  picture::SetScrollStep(2);
  picture::GlyphOrigin('W');
}

template <typename Meter>
void RunFrames(benchmark::State& state, Meter meter) {
  SetUpShow();
  std::uint16_t column = 0;
  const long allocations_before = AllocationsSoFar();
  for (auto _ : state) {
    picture::ComposeBand(column);
    picture::PresentBand();
    picture::BlackOutMeter();
    meter();
    column = static_cast<std::uint16_t>((column + 2) % 16);
    benchmark::DoNotOptimize(platform::Framebuffer()[175 * platform::kScreenWidth + 272]);
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocationsSoFar() - allocations_before),
                         benchmark::Counter::kAvgIterations);
}

void BM_ScrollFrame(benchmark::State& state) {
  RunFrames(state, [] { picture::UpdateVuMeter(); });
}

void BM_ScrollFrameFullMeter(benchmark::State& state) {
  const picture::BarHeights full = picture::BarHeightsFor({64, 64, 64, 64});
  RunFrames(state, [&full] { picture::LightBars(full); });
}

}  // namespace

BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollFrameFullMeter)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
