// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's entry: the loader in the terminal it is started from, for vorn-term and
// its benchmark.
#pragma once

#include "hosts/common/program_inputs.h"

namespace hosts::term {

// Reads vorn-term's command line, starts the sound, and runs the program in the terminal;
// returns the exit code: 0 at once after --help, --version and --list-audio-devices, 64 after a
// refused command line, 1 without a terminal.
// `artwork` takes the block --artwork names.
int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork = {});

}  // namespace hosts::term
