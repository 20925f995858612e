// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's entry: the loader in the terminal it is started from, for vorn-term and
// its benchmark.
#pragma once

#include <string>

namespace hosts::term {

struct TermOptions {
  bool sixel = false;      // the picture as sixel graphics even where chafa does not detect them
  std::string stats_path;  // where to write what the run cost (JSON); empty: nowhere
};

// Takes the terminal over and runs the program in it; returns the exit code (1 without a
// terminal, after one line on standard error saying so).
int RunInTerminal(const TermOptions& options, void (*program)());

// vorn-term's command line, then the program in the terminal: --help and --version print and
// end with 0, a refused command line ends with 2.
int TermMain(int argc, char** argv, void (*program)());

}  // namespace hosts::term
