// SPDX-License-Identifier: GPL-2.0-or-later
// The window host's entry: the loader in a window, for vorn-loader and the window's benchmarks.
#pragma once

#include "hosts/common/program_inputs.h"

namespace hosts::sdl {

// Reads vorn-loader's command line (sdl_options.h), opens the window and the sound, and runs
// the program in the window; returns the exit code: 0 at once after --help, --version and
// --list-audio-devices, 64 after a refused command line, 1 without a display.
// `artwork` takes the block --artwork names.
int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork = {});

}  // namespace hosts::sdl
