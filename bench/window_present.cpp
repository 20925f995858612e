// SPDX-License-Identifier: GPL-2.0-or-later
// window-present: what drawing one frame of the show into a window without a graphics processor
// costs the program: the picture brought up to the framebuffer and the DAC, the changed
// rectangles found, and those enlarged into a window of the given size (as the window's surface
// takes them). The frames are the show's own: the band moved by the scroller, the meter's
// entries blacked out and lit to levels that change every frame, over the artwork.
//
// Also the whole window drawn once (after a resize or exposure), and the text mode's frame
// where the cursor blinks.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "hosts/headless/headless_backend.h"
#include "hosts/sdl/frame_changes.h"
#include "hosts/sdl/frame_scaling.h"
#include "picture/artwork.h"
#include "picture/scroller.h"
#include "picture/vu_meter.h"
#include "platform/display.h"
#include "platform/vga.h"

namespace {

using hosts::sdl::Rect;

std::array<std::uint8_t, platform::kFramebufferSize> virtual_screen{};

void SetUpShow() {
  platform::ResetVga();
  hosts::headless::Configure({});
  platform::SetVideoMode(platform::kGraphicsMode);
  std::memcpy(platform::Framebuffer(), picture::Picture(), picture::kPictureSize);
  std::memcpy(virtual_screen.data(), picture::Picture(), picture::kPictureSize);
  platform::OutPort(platform::kDacWriteIndexPort, 0);
  for (std::size_t i = 0; i < picture::kArtPaletteSize; ++i) {
    platform::OutPort(platform::kDacDataPort, picture::ArtPalette()[i]);
  }
  picture::UseVirtualScreen(virtual_screen.data());
  picture::SetGlyphWidth(16);
  picture::SetScrollStep(2);
  picture::GlyphOrigin('W');
}

// The setup dialogue's first screen, as the text mode shows it.
void SetUpSetupScreen() {
  platform::ResetVga();
  hosts::headless::Configure({});
  const char* line = "Select the sound card:  1. Sound Blaster  2. None";
  for (int i = 0; line[i] != '\0'; ++i) {
    platform::TextAt(10, 5 + i).character = static_cast<std::uint8_t>(line[i]);
  }
  platform::SetCursorPosition(12, 10);
}

// The window's surface: its pixels, and the picture's mapping onto it.
struct Window {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  hosts::sdl::Scaling scaling;
};

Window OpenWindow(int width, int height, int source_width, int source_height) {
  Window w{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height)), {}};
  hosts::sdl::PlanScaling(source_width, source_height, hosts::sdl::PictureArea(width, height),
                          w.scaling);
  return w;
}

void DrawChanges(Window& window, const platform::DisplayImage& image,
                 const hosts::sdl::TileChanges& changes, std::vector<Rect>& rects) {
  hosts::sdl::ChangedRects(changes, rects);
  for (const Rect& r : rects) {
    hosts::sdl::ScaleInto(window.scaling, image.pixels.data(),
                          hosts::sdl::OutputRect(window.scaling, r), window.pixels.data(),
                          window.width);
  }
}

void BM_ShowFrame(benchmark::State& state) {
  SetUpShow();
  Window window = OpenWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             platform::kScreenWidth, platform::kScreenHeight);
  hosts::sdl::GraphicsPicture shown;
  hosts::sdl::TileChanges changes;
  std::vector<Rect> rects;
  hosts::sdl::UpdateGraphicsPicture(shown, changes);
  std::uint16_t column = 0;
  std::uint16_t level = 0;
  double drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    picture::ComposeBand(column);
    picture::PresentBand();
    picture::BlackOutMeter();
    level = static_cast<std::uint16_t>((level + 7) % 65);
    picture::LightBars(picture::BarHeightsFor({level, static_cast<std::uint16_t>(64 - level),
                                               static_cast<std::uint16_t>(level / 2),
                                               static_cast<std::uint16_t>((level * 3) % 65)}));
    column = static_cast<std::uint16_t>((column + 2) % 16);
    // As in the window, where the program sleeps between frames (caches and clocks go cold).
    if (state.range(2) != 0) std::this_thread::sleep_for(std::chrono::microseconds(state.range(2)));
    state.ResumeTiming();
    hosts::sdl::UpdateGraphicsPicture(shown, changes);
    DrawChanges(window, shown.image, changes, rects);
    for (const Rect& r : rects) drawn += r.w * r.h;
    benchmark::DoNotOptimize(window.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["picture_pixels"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}

// The whole window drawn: the show's picture, or (third argument 1) the setup's text screen.
void BM_WholeWindow(benchmark::State& state) {
  SetUpShow();
  if (state.range(2) == 1) SetUpSetupScreen();
  platform::DisplayImage image;
  platform::RenderDisplay(0, image);
  Window window = OpenWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             image.width, image.height);
  for (auto _ : state) {
    hosts::sdl::ScaleInto(window.scaling, image.pixels.data(), window.scaling.area,
                          window.pixels.data(), window.width);
    benchmark::DoNotOptimize(window.pixels.data());
    benchmark::ClobberMemory();
  }
}

// A step of a fade: the whole palette written at another level (the picture stands), the
// picture brought up to date and what changed enlarged, as the window does at each level.
void BM_FadeStep(benchmark::State& state) {
  SetUpShow();
  Window window = OpenWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             platform::kScreenWidth, platform::kScreenHeight);
  hosts::sdl::GraphicsPicture shown;
  hosts::sdl::TileChanges changes;
  std::vector<Rect> rects;
  hosts::sdl::UpdateGraphicsPicture(shown, changes);
  const std::uint8_t* saved = picture::ArtPalette();
  int level = 10;
  double drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    level = level == 10 ? 9 : 10;
    platform::OutPort(platform::kDacWriteIndexPort, 0);
    for (std::size_t i = 0; i < picture::kArtPaletteSize; ++i) {
      platform::OutPort(platform::kDacDataPort,
                        static_cast<std::uint8_t>((saved[i] * level + 5) / 10));
    }
    state.ResumeTiming();
    hosts::sdl::UpdateGraphicsPicture(shown, changes);
    DrawChanges(window, shown.image, changes, rects);
    for (const Rect& r : rects) drawn += r.w * r.h;
    benchmark::DoNotOptimize(window.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["picture_pixels"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}

// The setup screen's frame when the cursor blinks: the cursor's cell drawn again and enlarged.
void BM_TextCursorFrame(benchmark::State& state) {
  SetUpSetupScreen();
  Window window = OpenWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             platform::kTextPixelWidth, platform::kTextPixelHeight);
  hosts::sdl::TextPicture shown;
  hosts::sdl::TileChanges changes;
  std::vector<Rect> rects;
  std::int64_t frame = 0;
  hosts::sdl::UpdateTextPicture(frame, shown, changes);
  for (auto _ : state) {
    frame += 8;  // the cursor's next phase
    hosts::sdl::UpdateTextPicture(frame, shown, changes);
    DrawChanges(window, shown.image, changes, rects);
    benchmark::DoNotOptimize(window.pixels.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

// The window's size, and the sleep between frames in microseconds (0: frames back to back).
BENCHMARK(BM_ShowFrame)
    ->Args({960, 720, 0})
    ->Args({960, 720, 14000})
    ->Args({1280, 1024, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 14000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeWindow)
    ->Args({960, 720, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1440, 0})
    ->Args({3840, 2880, 0})
    ->Args({960, 720, 1})
    ->Args({1920, 1440, 1})
    ->Args({3840, 2880, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadeStep)
    ->Args({960, 720})
    ->Args({1920, 1440})
    ->Args({3840, 2880})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextCursorFrame)->Args({960, 720})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
