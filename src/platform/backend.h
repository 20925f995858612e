// SPDX-License-Identifier: GPL-2.0-or-later
// What a host supplies to the machine: its clock, its sleeps, and what it does at a key read and
// at the program's end. Exactly one host is linked into each program; the core calls these and
// nothing else of it. (The sound output is the other seam, platform/audio_out.h.)
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace platform::backend {

// Virtual time now.
Ticks Now();

// Sleeps until t. Meanwhile the host shows every frame that begins (the display state at that
// instant) and enters the user's keys (platform/keyboard.h). With wake_on_key, the program is
// waiting for a key (GetKey, the buffer empty): the sleep returns as soon as a key has been
// entered (KeysEntered changed), even before t; a host whose keys can run out (a script) ends
// the program here when none is left to come.
void SleepUntil(Ticks t, bool wake_on_key);

// The program asked for a key (called at every GetKey, before it waits).
void KeyRequested();

// GetKey returned byte v to the program.
void KeyRead(std::uint8_t v);

// The program is about to end with this exit code (after the console's last check); the host
// releases what it holds and writes what it reports. Called once.
void ProgramEnding(int exit_code);

// A run-time error report was written on the text screen: a host that shows the screen shows it
// before the program ends (the window holds it until a key).
void ShowRuntimeError();

}  // namespace platform::backend
