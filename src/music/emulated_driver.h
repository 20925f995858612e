// SPDX-License-Identifier: GPL-2.0-or-later
// A driver of the period: any image that is not our native driver's runs as the 16-bit code it
// is, on the emulated PC (src/pc). Before its first call the image's scramble pair is looked
// for (music/scramble_pair.h) and the image descrambled again with it when it is another.
//
// From the first call to the last the PC's card sounds through the same output stage as the
// native driver: the DAC's bytes and DMA samples at their emulated moments, the speaker's
// input, the card's filters, at the output's rate. The output's pull runs the PC's interrupts
// up to the moment it renders (the window's device, or the headless clock in lock-step); the
// calls from the program run the PC on the program's thread, never at once with a pull.
// The level words the driver writes reach DriverBlock when the sound of their moment is heard.
//
// A driver that misbehaves is ended (pc::EndReason): no more of it runs, entry 2 reports
// kDriverEndedCode, the show goes on silent; the trace and --verbose say why.
#pragma once

#include <cstdint>

#include "platform/driver_host.h"

namespace music {

// Entry 2's code for a driver that the PC has ended.
inline constexpr std::uint16_t kDriverEndedCode = 20;

platform::DriverReturn EmulatedDriverCall(const platform::DriverCall& call);
// Whether the PC is on (from the first call to the program's last).
bool EmulatedDriverOn();
// Switches the PC and its sound off (the program's end does it too).
void EmulatedDriverShutDown();

}  // namespace music
