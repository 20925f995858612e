// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events: keys into the keyboard buffer, the window's own keys, close requests and
// the signals the loader answers.
#pragma once

#include "platform/clock.h"

namespace hosts::sdl {

// Takes what happened since the last look: the signals (hosts/common/signals.h: SIGINT counts as
// Ctrl-Break, SIGTERM and SIGHUP end the program at once with 128 + the signal), then the
// window's events (looked at no more often than every other frame). `now` is the window's own
// clock, which runs on while the program's is held.
void Pump(platform::Ticks now);

// Whether closing the window ends the program at once (255), as it does but while a run-time
// error report stands; and whether a close was asked for meanwhile.
void SetCloseEndsProgram(bool ends);
bool CloseWasRequested();

// The program has ended and the window holds its last screen: from now on a key (other than the
// window's own), a click, a close, a signal or the display's loss ends the hold, and nothing
// reaches the program. The window's own keys (the screenshot, fullscreen) still work; the pause
// and the mute have nothing left to act on.
void HoldEndedProgram();
// Whether the hold is over: the window is to go.
bool EndedHoldOver();

}  // namespace hosts::sdl
