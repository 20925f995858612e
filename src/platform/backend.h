// SPDX-License-Identifier: GPL-2.0-or-later
// What a backend (the window, or the headless runner) supplies to the machine. Exactly one
// backend is linked into each binary; the core calls these and nothing else of it.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace platform::backend {

// Virtual time now.
Ticks Now();

// Sleeps until t. Meanwhile the backend shows every frame that begins (the display state at
// that instant) and delivers key events to the keyboard buffer. With wake_on_key, it returns as
// soon as a key event has been delivered, even before t.
void SleepUntil(Ticks t, bool wake_on_key);

// The program is about to wait for a key in GetKey (the buffer is empty and nothing is held).
// The backend returns once a key or a Ctrl-Break has been delivered; it may end the program.
void WaitForKey();

// The program asked for a key (called at every GetKey, before it waits).
void KeyRequested();

// GetKey returned byte v to the program.
void KeyRead(std::uint8_t v);

// The program is about to end with this exit code (after the console's last check); the
// backend releases what it holds and writes what it reports. Called once.
void ProgramEnding(int exit_code);

// A run-time error report was written; the window shows it before the program ends.
void ShowRuntimeError();

}  // namespace platform::backend
