// SPDX-License-Identifier: GPL-2.0-or-later
// picture-glyph-rate: the glyph scroller in the window, timed by the wall clock. It puts the
// picture on the screen, then runs the scroll loop as the show does (16-pixel glyphs, 2 pixels a
// frame, the text cycling through bytes 1..253) for the given number of seconds (default 60), and
// reports on standard error the glyphs a second between the end of the first glyph and the end
// of the last, against the display's 70.0863 / 8, the slowest glyph, and the share of one core
// that the process took. Exit code 0 when the rate is within 0.1%, 1 when it is not.
//   picture-glyph-rate [seconds]
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hosts/sdl/sdl_host.h"
#include "picture/artwork.h"
#include "picture/scroller.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_to_run = 60;
std::array<std::uint8_t, platform::kFramebufferSize> virtual_screen{};

void ShowPicture() {
  platform::SetVideoMode(platform::kGraphicsMode);
  const std::uint8_t* picture = picture::Picture();
  for (int y = 0; y <= 156; ++y) {
    std::memcpy(platform::Framebuffer() + (y + 10) * platform::kScreenWidth + 20,
                picture + y * platform::kScreenWidth, 254);
  }
  platform::OutPort(platform::kDacWriteIndexPort, 0);
  for (std::size_t i = 0; i < picture::kArtPaletteSize; ++i) {
    platform::OutPort(platform::kDacDataPort, picture::ArtPalette()[i]);
  }
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void MeasureGlyphRate() {
  ShowPicture();
  picture::UseVirtualScreen(virtual_screen.data());
  int text_index = 1;
  auto scroll_one = [&text_index] {
    picture::SetGlyphWidth(16);
    picture::SetScrollStep(2);
    picture::GlyphOrigin(picture::ScrollText()[text_index]);
    picture::ScrollGlyph();
    if (++text_index > 253) text_index = 1;
  };
  scroll_one();  // the first glyph starts at whatever point of a frame the program began
  const Clock::time_point first = Clock::now();
  const std::clock_t cpu_first = std::clock();
  Clock::time_point last = first;
  Clock::duration slowest{};
  long glyphs = 0;
  while (Seconds(last - first) < seconds_to_run && !platform::KeyWaiting()) {
    scroll_one();
    const Clock::time_point now = Clock::now();
    slowest = std::max(slowest, now - last);
    last = now;
    ++glyphs;
  }
  const double elapsed = Seconds(last - first);
  const double cpu = static_cast<double>(std::clock() - cpu_first) / CLOCKS_PER_SEC;
  const double expected = static_cast<double>(platform::kFrameRateNumerator) /
                          static_cast<double>(platform::kFrameRateDenominator) / 8.0;
  const double rate = static_cast<double>(glyphs) / elapsed;
  const double deviation = 100.0 * (rate - expected) / expected;
  const bool within = std::fabs(deviation) <= 0.1;
  std::fprintf(
      stderr,
      "glyph rate: %ld glyphs in %.3f s = %.5f glyphs/s, display %.5f (%+.4f%%, %s 0.1%%)\n"
      "slowest glyph: %.2f ms (8 frames are %.2f ms)\n"
      "CPU: %.2f%% of one core\n",
      glyphs, elapsed, rate, expected, deviation, within ? "within" : "outside",
      1000.0 * Seconds(slowest), 8000.0 / (expected * 8.0), 100.0 * cpu / elapsed);
  platform::EndProgram(within ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) seconds_to_run = std::atof(argv[1]);
  return hosts::sdl::HostMain(1, argv, MeasureGlyphRate);
}
