// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/window_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace vorn_test {

// Gives window tests a display, a program running on it and a way to judge its picture.
// ReferenceFrame renders the expected frame headless, and MatchPanel counts how many of its pixels
// a screenshot repeats. The fixture's methods pass their display's name to the shared helpers, so
// StartDisplay must have succeeded before any of them is called.
std::optional<Image> ReferenceFrame(const std::string& name) {
  const CaptureRun run = RunCapture(name, {"--keys", "1 1 1 4 @12s Space", "--frames", "700"});
  if (run.process.exit_code != 0) return std::nullopt;
  return ReadFrame(run.out_dir, 700);
}

PanelMatch MatchPanel(const Image& shot, const Area& area, const Image& frame) {
  PanelMatch match;
  // The loops' fixed bounds, with a neighbour on each side, need a 320x200 frame. Any other gives
  // zero compared, so a caller must check that count too.
  if (frame.width != 320 || frame.height != 200) return match;
  for (int y = 11; y < 166; ++y) {
    for (int x = 21; x < 273; ++x) {
      const std::uint32_t colour = frame.At(x, y);
      bool flat = true;
      for (int dy = -1; dy <= 1 && flat; ++dy) {
        for (int dx = -1; dx <= 1 && flat; ++dx) flat = frame.At(x + dx, y + dy) == colour;
      }
      if (!flat) continue;
      // The middle of pixel x is (2x + 1) / 640 of the width: for x = 21 in an area at 160, 960
      // wide, 160 + 43 * 960 / 640 = 224.
      const int sx = area.x + (2 * x + 1) * area.w / 640;
      const int sy = area.y + (2 * y + 1) * area.h / 400;
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
      const std::uint32_t seen = shot.At(sx, sy);
      bool close = true;
      for (int shift = 0; shift <= 16; shift += 8) {
        close = close && std::abs(static_cast<int>((colour >> shift) & 0xFF) -
                                  static_cast<int>((seen >> shift) & 0xFF)) <= 12;
      }
      ++match.compared;
      match.matching += close ? 1 : 0;
    }
  }
  return match;
}

}  // namespace vorn_test

void WindowTest::StartDisplay(int depth) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    // The skip returns from this function only and leaves display_ empty.
    if (!vorn_test::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  display_.emplace(depth);
  ASSERT_TRUE(display_->Ready()) << "Xvfb did not start";
}

std::unique_ptr<vorn_test::Background> WindowTest::StartLoader(const std::string& folder,
                                                               std::vector<std::string> argv,
                                                               vorn_test::Launch launch) {
  // The caller's entries go in as the additional ones, after those for the display.
  launch.env = vorn_test::WindowEnvironment(Display(), launch.env);
  return std::make_unique<vorn_test::Background>(argv, folder, launch);
}

std::string WindowTest::WaitForWindow(vorn_test::Background& loader) {
  return vorn_test::WaitForWindow(Display(), loader);
}

void WindowTest::Type(const std::vector<std::string>& keys) {
  vorn_test::TypeKeys(Display(), keys);
}

vorn_test::ProcessResult WindowTest::Run(std::vector<std::string> argv) {
  return vorn_test::OnDisplay(Display(), std::move(argv));
}

std::optional<vorn_test::Image> WindowTest::Screenshot(const std::string& window,
                                                       const std::string& path) {
  // PNG24 makes import write plain RGB, without a palette or alpha, whatever colours the window
  // holds.
  Run({"import", "-window", window, "PNG24:" + path});
  return vorn_test::ReadPng(path);
}
