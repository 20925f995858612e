// SPDX-License-Identifier: GPL-2.0-or-later
// The start and the end that the show's programs share once their command lines are read.
#pragma once

#include <functional>

#include "hosts/common/program_inputs.h"
#include "hosts/common/show_options.h"

namespace hosts {

// Hands the artwork block asked for to `artwork`, opens the trace the user asked for, puts the
// machine at power-on with the data folders of a program installed with the games (the one
// chosen first), runs `run` (which opens the window or takes the terminal, runs the program
// and returns its exit code), and closes the trace, saying so when not all of it could be
// written. Returns run's exit code, or 2 (said first) when the artwork cannot be read or the
// trace cannot be made.
int RunShow(const ShowChoices& choices, const ArtworkSlot& artwork,
            const std::function<int()>& run);

}  // namespace hosts
