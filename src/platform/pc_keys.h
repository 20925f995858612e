// SPDX-License-Identifier: GPL-2.0-or-later
// The keys of the PC keyboard, written once: the scan codes of set 1 (the US layout), the names
// the keys are known by, and the entry the BIOS puts into the keyboard buffer for a press with
// the modifiers held. A host maps its own key events to a PcKeyPress and enters what comes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace platform {

// Pause sends no make code of its own (its sequence begins with the prefix E1h); that prefix
// stands for the key here.
inline constexpr std::uint8_t kScanPause = 0xE1;

// A key pressed: which one, with which modifiers.
struct PcKeyPress {
  std::uint8_t scan = 0;  // the make code of set 1, without the E0h prefix of the grey keys
  bool keypad = false;    // on the numeric keypad (its digits are cursor keys without Num Lock)
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
  // The Latin letter that the host's layout puts on the key ('a'..'z'), or 0: Ctrl with it gives
  // that letter's control character, wherever the layout has it.
  char letter = 0;
};

// What a press enters.
struct PcKeyEntry {
  enum class Kind {
    kNothing,  // nothing enters the buffer (a modifier or lock alone, a combination without one)
    kStroke,   // `stroke` enters the buffer
    kTyped,    // the host's layout gives the character; it enters with `stroke.scan`
    kBreak,    // Ctrl-Break (Ctrl+Pause, or Ctrl+C as DOS takes it); `stroke` is what the
               // buffer would hold for the key itself (03h for Ctrl+C)
  };
  Kind kind = Kind::kNothing;
  KeyStroke stroke;
};

PcKeyEntry BiosEntryFor(const PcKeyPress& press);

// The scan code of the key that types a printable ASCII character on the US layout; 0 if none.
std::uint8_t ScanCodeForCharacter(char c);

// The scan code of a key by its name, in any case: Space Enter Esc Tab Backspace Up Down Left
// Right Home End PgUp PgDn Ins Del F1..F12. Nothing for another name.
std::optional<std::uint8_t> ScanCodeForKeyName(std::string_view name);

}  // namespace platform
