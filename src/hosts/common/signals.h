// SPDX-License-Identifier: GPL-2.0-or-later
// The signals a program answers, caught the same way for every host: the handlers only note
// them, and the host takes them at its next wake. Nothing a signal interrupts is restarted, so
// that a sleep ends at once. On Windows the console's events stand for them
// (signals_windows.cpp): Ctrl+C and Ctrl+Break for SIGINT, closing the console, logging off and
// shutting down for SIGTERM.
#pragma once

namespace hosts {

// SIGINT, SIGTERM and SIGHUP; and with `terminal`, the signals of a program that holds its
// terminal: SIGWINCH (a new size), SIGTSTP (its job is to stop) and SIGCONT (it goes on).
void CatchSignals(bool terminal = false);

// SIGTERM or SIGHUP, once one has come (the last of them); 0 before.
int EndingSignal();
// Whether SIGINT has come since the last look (the window and the terminal take it as a
// Ctrl-Break; the capture runner as the end).
bool TakeInterrupt();
// Whether SIGWINCH has come since the last look.
bool TakeResize();
// Whether SIGTSTP has come since the last look.
bool TakeStopRequest();
// Whether SIGCONT has come since the last look.
bool TakeContinued();
// How many of SIGINT, SIGTERM and SIGHUP have come so far.
int SignalsCaught();
// The exit code of a run that the interrupt ends (the capture runner's): 128 + SIGINT; on
// Windows 255, the code the program's own Ctrl-Break ends with, as Windows has no signal numbers
// for a script to tell apart.
int InterruptExitCode();

}  // namespace hosts
