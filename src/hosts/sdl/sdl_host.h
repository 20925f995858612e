// SPDX-License-Identifier: GPL-2.0-or-later
// The window host's entry: the loader in a window, for vorn-loader and the window's benchmarks.
#pragma once

namespace hosts::sdl {

// Opens the window and runs the program in it; returns the exit code (1 without a display).
int LoaderMain(void (*program)());
// The same after vorn-loader's command line (sdl_options.h); returns at once with 0 after
// --help, --version and --list-audio-devices, and with 2 after a refused command line.
int LoaderMain(int argc, char** argv, void (*program)());

}  // namespace hosts::sdl
