// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard.h"

#include <array>
#include <string>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace platform {
namespace {

struct Keyboard {
  // A ring of 16 slots that keeps one free, as the BIOS buffer does: 15 keys.
  std::array<KeyStroke, kKeyBufferSize + 1> ring{};
  // head is the next slot to read and tail the next to fill; equal means empty, which is why one
  // slot stays free.
  int head = 0;
  int tail = 0;
  bool break_pending = false;
  // Set between the two reads of an extended key: GetKey has returned 0 and owes held_scan.
  bool scan_held = false;
  std::uint8_t held_scan = 0;
  std::uint64_t entered = 0;
};

// GetKey sleeps this long at a time while it waits for a key (the wait wakes on a key).
constexpr Ticks kKeyWait = 3600 * kTicksPerSecond;

Keyboard keyboard;

int Next(int i) {
  return (i + 1) % (kKeyBufferSize + 1);
}

bool Empty() {
  return keyboard.head == keyboard.tail;
}

}  // namespace

bool PressKey(KeyStroke key) {
  // Counts every press, also one lost to a full buffer and a Ctrl-Break.
  ++keyboard.entered;
  const int next = Next(keyboard.tail);
  if (next == keyboard.head) return false;  // full: the key is lost
  keyboard.ring[static_cast<std::size_t>(keyboard.tail)] = key;
  keyboard.tail = next;
  return true;
}

// Drops the keys typed ahead and only marks the break; the program ends later, when HonourBreak
// runs.
void PressCtrlBreak() {
  ++keyboard.entered;
  keyboard.head = keyboard.tail = 0;
  keyboard.break_pending = true;
}

std::uint64_t KeysEntered() {
  return keyboard.entered;
}

KeyEntered EnterKey(const PcKeyPress& press, std::string_view typed_utf8) {
  return EnterKey(BiosEntryFor(press), typed_utf8);
}

KeyEntered EnterKey(const PcKeyEntry& entry, std::string_view typed_utf8) {
  switch (entry.kind) {
    case PcKeyEntry::Kind::kStroke:
      PressKey(entry.stroke);
      return KeyEntered::kKey;
    case PcKeyEntry::Kind::kTyped:
      // The key gives a character but its text has not arrived; the caller is told to expect it,
      // and nothing is buffered yet.
      if (typed_utf8.empty()) return KeyEntered::kTextToCome;
      return EnterText(typed_utf8, entry.stroke.scan);
    case PcKeyEntry::Kind::kBreak:
      PressCtrlBreak();
      return KeyEntered::kBreak;
    case PcKeyEntry::Kind::kNothing:
      break;
  }
  return KeyEntered::kNothing;
}

// One text can bring several characters. The scan code of the key pressed belongs to the first
// alone; the others get the code of the key that types them.
KeyEntered EnterText(std::string_view utf8, std::uint8_t first_scan) {
  const std::string characters = Utf8ToCp437(utf8);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char c = characters[i];
    const std::uint8_t scan = i == 0 && first_scan != 0 ? first_scan : ScanCodeForCharacter(c);
    PressKey({static_cast<std::uint8_t>(c), scan});
  }
  return characters.empty() ? KeyEntered::kNothing : KeyEntered::kKey;
}

bool BreakPending() {
  return keyboard.break_pending;
}

int KeysBuffered() {
  // The ring size is added so that a wrapped tail gives no negative number: head 14 and tail 2
  // give (2 - 14 + 16) % 16 = 4 keys.
  return (keyboard.tail - keyboard.head + kKeyBufferSize + 1) % (kKeyBufferSize + 1);
}

void ResetKeyboard() {
  keyboard = Keyboard{};
}

void HonourBreak() {
  if (!keyboard.break_pending) return;
  keyboard.break_pending = false;
  keyboard.head = keyboard.tail = 0;
  keyboard.scan_held = false;
  WriteBreakMark();
  EndProgram(255);
}

// An extended key takes two calls: F1 returns 0, then 0x3B. The second call takes the held code
// without touching the buffer.
std::uint8_t GetKey() {
  HonourBreak();
  backend::KeyRequested();
  std::uint8_t value;
  if (keyboard.scan_held) {
    keyboard.scan_held = false;
    value = keyboard.held_scan;
  } else {
    while (Empty()) {
      // A break empties the buffer, so the loop goes round again after the wait and meets it here.
      HonourBreak();
      backend::SleepUntil(Now() + kKeyWait, /*wake_on_key=*/true);
    }
    // Needed as well as the check in the loop: a key entered after the break ends the loop with
    // the break still pending.
    HonourBreak();
    const KeyStroke key = keyboard.ring[static_cast<std::size_t>(keyboard.head)];
    keyboard.head = Next(keyboard.head);
    value = key.character;
    if (key.character == 0) {
      keyboard.scan_held = true;
      keyboard.held_scan = key.scan;
    }
  }
  TraceKey(value);
  // Must come after the key has left the ring, because the headless backend looks at KeysBuffered
  // to decide whether its next key may be pressed.
  backend::KeyRead(value);
  return value;
}

bool KeyWaiting() {
  // A pending break counts as a key, so a program that polls goes on to call GetKey, where the
  // break takes effect.
  return keyboard.break_pending || keyboard.scan_held || !Empty();
}

}  // namespace platform
