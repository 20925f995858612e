// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal the show runs in: taken over at the start (raw mode, the alternate screen, no
// cursor, no wrapping) and given back as it was on every way out: the program's end, a break,
// SIGTERM, SIGHUP, and a crash signal. While the show holds the terminal, what the program
// writes to standard output and error there is kept, and shown once the terminal is back.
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

// Opens the controlling terminal and takes it over. False, with the reason, when there is none.
bool TakeTerminal(std::string& reason);
// Gives the terminal back as it was and shows what was kept of the program's output. Safe to
// call more than once; a crash signal's handler does the same. With `last_screen` (the
// program's last text screen, as the terminal's normal screen takes it), that is written into
// the normal screen first, where it stays as a PC's screen stays after a program, and it stands
// for what the program wrote to standard output, which its screen holds: that is not repeated.
void ReleaseTerminal(std::string_view last_screen = {});

int TerminalFd();
TerminalSize ReadTerminalSize();

// Writes all of `bytes`; false once the terminal is gone.
bool WriteTerminal(std::string_view bytes);

// The crash signals: the terminal given back, then the signal's own action. (The signals the
// show answers are caught with hosts/common/signals.h.)
void CatchCrashSignals();

}  // namespace hosts::term
