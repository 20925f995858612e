// SPDX-License-Identifier: GPL-2.0-or-later
// The stub host: the least that builds and runs the program, as the template for a new host.
// Copy this folder to start one; each file is one seam, and each function says what a real host
// does there. Here time passes at once, the keys are the lines of standard input, nothing is
// shown until the program ends, and there is no sound.
//
// Each seam stands in the same file in every host (HACKING.md has the table):
//   <host>_host.h       the host's entry, HostMain, which its program's main calls
//   <host>_start.cpp    HostMain: the command line, the start, the run
//   <host>_backend.cpp  the clock, the sleeps, the keys and the program's end (platform/backend.h)
//   <host>_audio.cpp    the sound output (platform/audio_out.h), or hosts/sdl_audio
#pragma once

namespace hosts::stub {

// Puts the machine at power-on and runs the program; returns its exit code.
int HostMain(int argc, char** argv, void (*program)());

}  // namespace hosts::stub
