// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's entry: the loader on the headless machine, for vorn-capture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hosts::headless {

// A block the program takes in place of one built into it (the artwork, for --artwork): its
// size, and what takes it. The capture program's main hands it in from above the host.
struct ArtworkSlot {
  std::size_t size = 0;
  void (*use)(const std::uint8_t* block) = nullptr;
};

// Reads vorn-capture's command line, opens the outputs and runs the program headless; returns
// the exit code: 0 at once after --help and --version, 2 after a refused command line or an
// output that cannot be opened (before the program starts), else the run's.
int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork);

}  // namespace hosts::headless
