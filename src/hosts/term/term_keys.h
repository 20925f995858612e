// SPDX-License-Identifier: GPL-2.0-or-later
// What a terminal in raw mode sends for each key, read back as the PC keyboard's keys: escape
// sequences for the cursor, editing and function keys (with their Shift, Alt and Ctrl), ESC
// before a key for Alt, control characters for Ctrl, UTF-8 text for what the layout types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"

namespace hosts::term {

struct TermKey {
  enum class Kind {
    kKey,        // a PC key with the modifiers held
    kCharacter,  // a character the terminal's layout typed (code page 437)
  };
  Kind kind = Kind::kKey;
  std::uint8_t scan = 0;  // kKey: the key's set-1 scan code
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  char letter = 0;             // kKey: the Latin letter of a letter key, lower case
  std::uint8_t character = 0;  // kCharacter
  bool operator==(const TermKey&) const = default;
};

// Decodes the keys at the start of `bytes`; returns how many bytes they took. A sequence cut
// short at the end is left for more bytes to come, unless `complete` (its time is up): a lone
// ESC is then the Esc key. Bytes that make no key are passed over.
std::size_t DecodeKeys(std::string_view bytes, bool complete, std::vector<TermKey>& out);

// What the key enters into the BIOS buffer: a character takes the scan code of its key on the
// US layout; Ctrl+C is the break.
platform::PcKeyEntry EntryFor(const TermKey& key);

}  // namespace hosts::term
