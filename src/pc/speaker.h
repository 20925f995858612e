// SPDX-License-Identifier: GPL-2.0-or-later
// The PC speaker and port 61h: bit 0 opens timer channel 2's gate, bit 1 lets its output drive
// the speaker. Reading gives bit 4 toggling with the memory refresh (every 15.09 us) and bit 5
// as channel 2's output. The speaker's input is kept as a record of what drove it when, from
// which the sound is rendered: a square wave, pulses of chosen widths, or bits set by hand.
#pragma once

#include <cstdint>

#include "pc/pc_time.h"

namespace pc {

inline constexpr std::uint16_t kSpeakerPort = 0x61;

void ResetSpeaker(Ns now);
void SpeakerWrite(std::uint8_t value, Ns now);
std::uint8_t SpeakerRead(Ns now);
// Timer channel 2 was programmed at `now`.
void SpeakerTimerChanged(Ns now);

// The nanoseconds within [from, to) during which the speaker's input was high. Calls come in
// the order of time; what lies before `to` is forgotten.
double SpeakerDriven(Ns from, Ns to);
// Whether the speaker has been let on at all.
bool SpeakerUsed();

}  // namespace pc
