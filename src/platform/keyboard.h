// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS keyboard buffer and the console's key reading.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kKeyBufferSize = 15;

// A key as the BIOS stores it: its character (0 for keys without one) and its scan code.
struct KeyStroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

// A key event from the user. Dropped (false) when the buffer is full.
bool PressKey(KeyStroke key);
// Ctrl-Break: empties the buffer and marks a break pending.
void PressCtrlBreak();

bool BreakPending();
int KeysBuffered();
void ResetKeyboard();

// Waits for a key; returns its character, no echo. A key without one gives 0, then its scan
// code on the next call. Honours a pending Ctrl-Break.
std::uint8_t GetKey();
// True if a key, a held scan code or a Ctrl-Break waits; consumes nothing.
bool KeyWaiting();

// If a Ctrl-Break is pending: empties the buffer, writes "^C" and a line end, and ends the
// program with exit code 255.
void HonourBreak();

}  // namespace platform
