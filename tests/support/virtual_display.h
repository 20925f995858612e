// SPDX-License-Identifier: GPL-2.0-or-later
// A virtual X server (Xvfb) for one test, and what tests do on it: start vorn-loader's window,
// find it, type into it with xdotool, ask it to close as a window manager would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/processes.h"

namespace vorn_test {

// An X server of its own (Xvfb) for one test: a 1280x1024 screen of `depth` bits a pixel.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int depth = 24);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  // Ends the server at once (SIGKILL), as a crash of the display server would.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The environment for vorn-loader on a display, without the user's settings file.
std::vector<std::string> WindowEnvironment(const std::string& display,
                                           const std::vector<std::string>& more = {});

// A command run against the display (xdotool), waited for.
ProcessResult OnDisplay(const std::string& display, std::vector<std::string> argv);
// The loader's window once it has appeared (and has the focus), or "" if it did not.
std::string WaitForWindow(const std::string& display, Background& loader);
// Whether any window named VORN still stands on the display.
bool WindowShown(const std::string& display);
// Types xdotool key names one after another.
void TypeKeys(const std::string& display, const std::vector<std::string>& keys);

// True once a client can connect to the display.
bool DisplayAnswers(const std::string& display);

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW); false
// when the display cannot be opened.
bool RequestWindowClose(const std::string& display, unsigned long window);

// The icon a window shows the desktop (_NET_WM_ICON, its first image): pixels 0xAARRGGBB, rows
// from the top; no pixels when it has none.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
WindowIcon IconOfWindow(const std::string& display, unsigned long window);

}  // namespace vorn_test
