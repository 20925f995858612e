// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader's command line: the window, the sound, the data folder and the trace.
#pragma once

#include "hosts/common/show_options.h"
#include "hosts/sdl/sdl_window.h"

namespace hosts::sdl {

struct LoaderOptions {
  bool fullscreen = false;
  int window_width = 960;  // the window's size when it opens
  int window_height = 720;
  // The sound, the data folder and the trace.
  ShowChoices show;
  // How the window is drawn, whether that is said, and where the frame log goes.
  WindowSettings window;
};

// Reads the command line into `options`. Returns -1 when the program is to run, else the exit
// code to end with at once (0 after --help or --version, 64 after a refusal).
int ReadLoaderOptions(int argc, char** argv, LoaderOptions& options);

}  // namespace hosts::sdl
