// SPDX-License-Identifier: GPL-2.0-or-later
// The start and the end that the show's programs share once their command lines are read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hosts/common/output_files.h"
#include "hosts/common/program_inputs.h"
#include "hosts/common/show_options.h"

namespace hosts {

// An output a show's program writes besides the trace (the window's frame log, the terminal's
// costs): its option, its path (empty when not asked for), and the file RunShow opens for it.
struct ShowOutput {
  const char* option;
  const std::string& path;
  OutputFile& file;
};

// Hands the artwork block asked for to `artwork`; sends the --verbose lines of the layers
// below to standard error when asked; checks the trace and `outputs` as every
// output is checked (hosts/common/output_files.h) and opens each; puts the machine at power-on
// with the data folders of a program installed with the games (the one chosen first), the
// setup's answers typed (--answers); runs
// `run` (which opens the window or takes the terminal, runs the program, writing the outputs'
// streams, and returns its exit code); and completes the outputs, each whole or not at all.
// Returns run's exit code, 74 when an output could not be written (said in one line), or 64
// (said first, nothing made) when the artwork cannot be read or an output is refused.
int RunShow(const ShowChoices& choices, const ArtworkSlot& artwork,
            const std::vector<ShowOutput>& outputs, const std::function<int()>& run);

// Whether a write to one of the outputs has failed while the program runs (said in one line the
// first time): the hosts look at each wake, and end the program with 74 (the capture runner's
// rule: what was asked for cannot be had).
bool ShowOutputFailed();

// Whether the program, ending now with `exit_code`, ended by itself: at its end or with a
// run-time error's report, not by a break (255), a signal or the host's own ending. Its last
// screen then stays, as a PC's screen stays after a program: the window holds it until a key,
// the terminal prints it into its normal screen.
bool EndedByItself(int exit_code);

}  // namespace hosts
