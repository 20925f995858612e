// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal the show runs in: taken over at the start (raw mode, the alternate screen, no
// cursor, no wrapping) and given back as it was on every way out that can be caught: the
// program's end, a break, SIGTERM, SIGHUP, a crash and any other signal that ends the program;
// and while its job is stopped (Ctrl+Z, SIGTSTP). While the show holds the terminal, what the
// program writes to standard output and error there is kept, and shown once the terminal is back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hosts::term {

// The terminal's size in cells and, where it says, in pixels (0 otherwise).
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixel_width = 0;
  int pixel_height = 0;
};

// Opens the terminal that standard input or output is on. False, with the reason, when there is
// none.
bool FindTerminal(std::string& reason);
// Takes it over.
void TakeTerminal();
// Gives the terminal back as it was and shows what was kept of the program's output. Safe to
// call more than once; a crash signal's handler does the same. With `last_screen` (the
// program's last text screen, as the terminal's normal screen takes it), that is written into
// the normal screen first, where it stays as a PC's screen stays after a program, and it stands
// for what the program wrote to standard output, which its screen holds: that is not repeated.
void ReleaseTerminal(std::string_view last_screen = {});

// While the job is stopped: the terminal as it was (its settings, the normal screen, the
// cursor, wrapping), what the program writes still kept.
void StepAside();
// Takes it over again (as it was set meanwhile, to be given back so at the end).
void StepBack();
// Takes it over again whether or not it was stepped aside from: its settings and the alternate
// screen may have been changed while the job stood still.
void Retake();
// Whether the program's job is the terminal's foreground job (it may draw and read keys).
bool InForeground();
// Stops the program until it is continued: the whole job (Ctrl+Z stops all of it, as the
// terminal stops it), or this process alone (a SIGTSTP sent to it).
void StopJob(bool whole_job);

int TerminalFd();
TerminalSize ReadTerminalSize();

// Writes all of `bytes`; false once the terminal is gone.
bool WriteTerminal(std::string_view bytes);

// The signals that end the program by their own action (a crash, SIGQUIT, SIGALRM, SIGUSR1, ...):
// the terminal given back, then the signal's own action. (The signals the show answers are
// caught with hosts/common/signals.h.)
void CatchEndingSignals();

}  // namespace hosts::term
