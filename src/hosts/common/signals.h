// SPDX-License-Identifier: GPL-2.0-or-later
// The signals a program answers, caught the same way for every host: the handlers only note
// them, and the host takes them at its next wake. Nothing a signal interrupts is restarted, so
// that a sleep ends at once.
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

// Makes a write that the system would answer with a signal fail instead, so that the program
// can say what it could not write and end as it should (its terminal given back): a write to a
// pipe whose reader has gone (SIGPIPE: EPIPE) and one past the files' size limit (SIGXFSZ:
// EFBIG). Every program calls it first thing.
void IgnoreWriteSignals();

}  // namespace hosts
