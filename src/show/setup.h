// SPDX-License-Identifier: GPL-2.0-or-later
// The setup dialogue: the text-mode menus that choose the sound device, its IRQ and port, and
// the processor class.
#pragma once

#include <cstdint>

namespace show {

struct SetupChoices {
  std::uint8_t CardType = 0;  // 3 Sound Blaster, 6 Sound Blaster Pro, 4 PC speaker
  std::uint8_t Speed = 0;     // 140, 100, 80 or 60 by processor class, slowest first
  std::uint8_t Irq = 0;       // 5 or 7; 0 when not asked
  std::uint16_t Port = 220;   // 210 or 220, decimal codes for the I/O bases 210h and 220h
};

// The choices before the dialogue: Port 220, Irq 0.
void StartSetupChoices();
const SetupChoices& Choices();

// Runs the dialogue; returns when a processor class has been taken.
void RunSetup();
// The prank behind processor choice [5].
void PentiumPrompt();

}  // namespace show
