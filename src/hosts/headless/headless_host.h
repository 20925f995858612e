// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's entry: the loader on the headless machine, for vorn-capture.
#pragma once

#include "hosts/common/program_inputs.h"

namespace hosts::headless {

// Reads vorn-capture's command line, opens the outputs and runs the program headless; returns
// the exit code: 0 at once after --help and --version, 64 after a refused command line or an
// output that cannot be opened (before the program starts), else the run's.
int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork);

}  // namespace hosts::headless
