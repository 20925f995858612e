// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard.h"

#include <array>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace platform {
namespace {

struct Keyboard {
  // A ring of 16 slots that keeps one free, as the BIOS buffer does: 15 keys.
  std::array<KeyStroke, kKeyBufferSize + 1> ring{};
  int head = 0;
  int tail = 0;
  bool break_pending = false;
  bool scan_held = false;
  std::uint8_t held_scan = 0;
};

Keyboard keyboard;

int Next(int i) {
  return (i + 1) % (kKeyBufferSize + 1);
}

bool Empty() {
  return keyboard.head == keyboard.tail;
}

}  // namespace

bool PressKey(KeyStroke key) {
  const int next = Next(keyboard.tail);
  if (next == keyboard.head) return false;  // full: the key is lost
  keyboard.ring[static_cast<std::size_t>(keyboard.tail)] = key;
  keyboard.tail = next;
  return true;
}

void PressCtrlBreak() {
  keyboard.head = keyboard.tail = 0;
  keyboard.break_pending = true;
}

bool BreakPending() {
  return keyboard.break_pending;
}

int KeysBuffered() {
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

std::uint8_t GetKey() {
  HonourBreak();
  backend::KeyRequested();
  std::uint8_t value;
  if (keyboard.scan_held) {
    keyboard.scan_held = false;
    value = keyboard.held_scan;
  } else {
    while (Empty()) {
      HonourBreak();
      backend::WaitForKey();
    }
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
  backend::KeyRead(value);
  return value;
}

bool KeyWaiting() {
  return keyboard.break_pending || keyboard.scan_held || !Empty();
}

}  // namespace platform
