// SPDX-License-Identifier: GPL-2.0-or-later
// The capture runner's command line: what to run on the headless machine and what to write.
// The program is handed in by the capture program's main, with the artwork block it asks for.
#pragma once

#include <cstddef>
#include <string>

#include "hosts/headless/headless.h"
#include "platform/runtime.h"

namespace hosts::headless {

struct CaptureCommand {
  int exit_code = -1;  // 0 or more: end at once with it (after --help, or a refused command line)
  CaptureOptions options;
  std::string dir;           // the program's current folder; empty: the build's data files
  std::string trace_path;    // --trace
  std::string wav_path;      // --wav
  std::string video_path;    // --video
  std::string artwork_path;  // --artwork: the capture program reads and hands in the block
  std::size_t memory = platform::kDefaultMemoryBudget;
};

// Parses and checks the options (the output and data folders included); nothing is written.
CaptureCommand ParseCaptureCommand(int argc, char** argv);

// Says why a command line is refused, on standard error; returns the exit code 2.
int RefuseCapture(const std::string& message);

// Opens the outputs and runs the program; returns its exit code (2 when an output cannot be
// opened, before the program starts).
int RunCapture(CaptureCommand command, void (*program)());

}  // namespace hosts::headless
