// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-term's command line: the picture's way of drawing, the run's costs, and the sound, the
// data folder and the trace that it shares with vorn-loader.
#pragma once

#include "hosts/common/show_options.h"
#include "hosts/term/term_session.h"

namespace hosts::term {

struct TermChoices {
  TermOptions term;
  ShowChoices show;
};

// Reads the command line into `choices`. Returns -1 when the program is to run, else the exit
// code to end with at once (0 after --help or --version, 64 after a refusal).
int ReadTermOptions(int argc, char** argv, TermChoices& choices);

}  // namespace hosts::term
