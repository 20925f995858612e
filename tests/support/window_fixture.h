// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader in a real window, for the tests of the window and of the install: a virtual X
// server (Xvfb) of the test's own, the loader started on it, typed at with xdotool and its
// screen taken with ImageMagick's import, and the picture in a screenshot compared with the
// frame vorn-capture renders. A test on the WindowTest fixture is skipped without those tools.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/capture_run.h"
#include "support/processes.h"
#include "support/virtual_display.h"

namespace vorn_test {

// The setup dialogue's answers as xdotool names the keys (Sound Blaster, IRQ 5, port 210h, the
// 486), typed one after another.
inline const std::vector<std::string> kSetupKeyNames = {"1", "1", "1", "4"};

// How a program is started (support/processes.h): these environment entries, from folder `cwd`
// (the test's own when empty).
inline Launch LaunchWith(std::vector<std::string> env, std::string cwd = "") {
  Launch launch;
  launch.env = std::move(env);
  launch.cwd = std::move(cwd);
  return launch;
}

// Where the display stands in a screenshot: the 4:3 area of the window, in its pixels.
struct Area {
  int x, y, w, h;
};
// The 960x720 window as it opens, centred on the virtual display's 1280x1024 screen.
inline constexpr Area kOpenedWindow = {160, 152, 960, 720};

// The show's frame once the picture has faded in (retrace 700 of a run whose key comes at
// 12 s), rendered headless into a folder named `name`: what a window is compared with.
std::optional<Image> ReferenceFrame(const std::string& name);

// How much of the picture's logo panel `shot` shows as `frame` has it, where the display fills
// `area` of the shot: of the panel's flat pixels (those whose neighbours share their colour),
// each looked at in the middle of where it stands in the shot, how many are compared and how
// many have the frame's colour within 12 in each component.
struct PanelMatch {
  int compared = 0;
  int matching = 0;
};
PanelMatch MatchPanel(const Image& shot, const Area& area, const Image& frame);

}  // namespace vorn_test

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { StartDisplay(24); }

  // The virtual display, `depth` bits a pixel (a fixture that chooses the depth calls this from
  // its own SetUp).
  void StartDisplay(int depth);
  const std::string& Display() const { return display_->Name(); }
  vorn_test::VirtualDisplay& Server() { return *display_; }

  // A program on the display (vorn-loader unless `argv` names another), its standard output and
  // error going to files in `folder`; `launch.env` has entries beside the display's.
  std::unique_ptr<vorn_test::Background> StartLoader(const std::string& folder,
                                                     std::vector<std::string> argv = {VORN_LOADER},
                                                     vorn_test::Launch launch = {});
  // The loader's window once it has appeared (and has the focus), or "" when it did not.
  std::string WaitForWindow(vorn_test::Background& loader);
  // xdotool's key names, typed one after another.
  void Type(const std::vector<std::string>& keys);
  // A command run against the display (xdotool, import), waited for.
  vorn_test::ProcessResult Run(std::vector<std::string> argv);
  // A screenshot of a window ("root": the whole screen), saved as `path` and read back.
  std::optional<vorn_test::Image> Screenshot(const std::string& window, const std::string& path);

 private:
  std::optional<vorn_test::VirtualDisplay> display_;
};
