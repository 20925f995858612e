// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS keyboard buffer, the one way the hosts enter the user's keys into it, and the
// console's key reading.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct PcKeyPress;
struct PcKeyEntry;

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

// How many key events (PressKey, PressCtrlBreak) have come since the keyboard was reset, those
// the full buffer dropped included: a host's sleep that wakes on a key wakes when this changes.
std::uint64_t KeysEntered();

// What a key press entered.
enum class KeyEntered {
  kNothing,     // nothing: a modifier or lock alone, a combination that gives no entry, or
                // typed text that code page 437 does not have
  kKey,         // the key, or the characters typed with it
  kBreak,       // Ctrl-Break
  kTextToCome,  // the key types a character and came without its text: nothing yet (a host
                // whose text comes after the press enters it with EnterText(text, press.scan))
};

// The one way a host enters a key the user pressed: what the BIOS puts into the buffer for it,
// with the modifiers held (BiosEntryFor in platform/pc_keys.h). A key that types a character of
// the host's layout enters `typed_utf8`, the text it typed: its first character with the key's
// scan code, the others as EnterText enters them.
KeyEntered EnterKey(const PcKeyPress& press, std::string_view typed_utf8 = {});
// The same for a press whose entry the host has made out itself (a terminal's characters).
KeyEntered EnterKey(const PcKeyEntry& entry, std::string_view typed_utf8 = {});
// Text typed (UTF-8): each character that code page 437 has enters the buffer, the first with
// `first_scan` when it is not 0, every other with the scan code of its key on the US layout.
KeyEntered EnterText(std::string_view utf8, std::uint8_t first_scan = 0);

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
