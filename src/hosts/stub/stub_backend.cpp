// SPDX-License-Identifier: GPL-2.0-or-later
// The stub host's side of the seam (platform/backend.h).
#include "platform/backend.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace platform::backend {
namespace {

// The stub's clock: virtual time that moves only when the program sleeps. A real host reads a
// clock of its own (hosts/common/real_clock.h for the monotonic clock).
Ticks now = 0;

}  // namespace

Ticks Now() {
  return now;
}

void SleepUntil(Ticks t, bool wake_on_key) {
  // A real host sleeps here until t, and meanwhile shows each frame that begins
  // (platform::RenderDisplay gives it in pixels; platform::LookAtText gives the text mode's
  // cells) and enters the user's keys (platform::EnterKey, EnterText). The stub's keys are the
  // lines of standard input, read when the program waits for a key; at the end of the input the
  // program ends, as a capture's script that has no key left ends it.
  if (wake_on_key) {
    std::string line;
    if (!std::getline(std::cin, line)) EndProgram(125, EndReason::kKeysExhausted);
    EnterText(line);
    return;
  }
  now = std::max(now, t);
}

void KeyRequested() {
  // The program asks for a key: a host that writes what the screen showed then does it here.
}

void KeyRead(std::uint8_t) {
  // GetKey gave the program a byte: a host that times its keys by the reads does it here.
}

void ProgramEnding(int) {
  // A real host releases its window or terminal here. The stub shows the text screen as it was
  // left, its lines in UTF-8 on standard output.
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      line += static_cast<char>(TextAt(row, column).character);
    }
    std::string text = Cp437ToUtf8(line);
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
  }
  std::fflush(stdout);
}

void ShowRuntimeError() {
  // A run-time error's report is on the text screen: a host that shows the screen shows it
  // now, before the program ends (the window holds it until a key).
}

}  // namespace platform::backend
