// SPDX-License-Identifier: GPL-2.0-or-later
// The timer (8254) at ports 40h to 43h: three channels, each programmed with a mode and a
// 16-bit count (0 stands for 65536), read back through latches and the read-back command.
// Channel 0's output rising is IRQ0; in modes 2 and 3 it rises once a period, in modes 0 and 4
// once after the count. Channel 2's gate is port 61h's bit 0, and its output drives the
// speaker (pc/speaker.h): a square wave in mode 3, a pulse in mode 0.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/pc_time.h"

namespace pc {

// Power-on at `now`: channel 0 at 18.2 Hz, channel 2 ready for the 896 Hz beep.
void ResetPit(Ns now);
void PitWrite(std::uint16_t port, std::uint8_t value, Ns now);
std::uint8_t PitRead(std::uint16_t port, Ns now);

// The next rising edge of channel 0's output not yet taken, or nothing.
std::optional<Ns> PitNextTimerEdge();
void PitTakeTimerEdge();
// Takes every edge up to and including t at once (nobody is there to see them one by one).
void PitSkipTimerEdges(Ns t);

// Channel 2: its gate (port 61h bit 0), and its output as the speaker sees it.
void PitSetGate2(bool high, Ns now);
bool PitOutput2(Ns now);

// Channel 2's output from a moment on, as long as nothing reprograms it.
struct SpeakerTimer {
  int mode = 3;
  std::int64_t count = 65536;
  std::int64_t start = 0;  // the timer tick at which its count began
  bool counting = false;   // false: the output stays at `high`
  bool high = true;
};
SpeakerTimer PitSpeakerTimer();
// The nanoseconds within [from, to) during which that output is high.
double HighTime(const SpeakerTimer& timer, Ns from, Ns to);

}  // namespace pc
