// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated 16-bit PC that runs a driver image's own code: the processor, the megabyte with
// DriverImage mapped into it, the BIOS and DOS services, the interrupt controller, the timer,
// the DMA controller, the Sound Blaster (as the settings in DriverBlock ask) and the speaker.
//
// Time is the program's clock in nanoseconds; the processor executes one instruction every
// kNsPerInstruction of it. The machine runs only when asked: a far call into the driver runs
// until the driver returns, and RunMachineUntil runs the interrupts due up to a moment (the
// sound's pull asks for that). Every run is the same for the same calls at the same moments.
//
// A driver that misbehaves is ended (EndReason): from then on nothing of it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/end_reason.h"
#include "pc/memory.h"
#include "pc/pc_time.h"

namespace pc {

inline constexpr Ns kNsPerInstruction = 50;  // a processor of 20 million instructions a second
// A far call must return within this much of its time; an interrupt handler within this much.
inline constexpr Ns kCallTimeLimit = 1'000'000'000;
inline constexpr Ns kHandlerTimeLimit = 50'000'000;
// Budgets smaller than these, for runs that must be short (fuzzing).
struct TimeLimits {
  Ns call = kCallTimeLimit;
  Ns handler = kHandlerTimeLimit;
};
void SetTimeLimits(const TimeLimits& limits);

// The interrupt handlers may take at most this share of each second of the processor's time.
inline constexpr int kMostInterruptPercent = 50;

// Where things stand in the megabyte.
inline constexpr std::uint16_t kProgramSegment = 0x0800;  // the program's data and stack
inline constexpr std::uint16_t kNameOffset = 0x0100;      // the song file's name, for entry 2
inline constexpr std::uint16_t kStackTop = 0xFFFE;
inline constexpr std::uint16_t kImageSegment = 0x2000;  // DriverImage

// A short name (for the trace) and a sentence (for people) of why the driver was ended, with
// where it was.
std::string EndReasonText(EndReason reason);

struct MachineSetup {
  std::uint8_t* image = nullptr;  // the program's 40000-byte DriverImage
  std::size_t image_size = 0;
  std::uint16_t block = 0;         // DriverBlock's offset (entry 6)
  LevelSink level_sink = nullptr;  // nullptr: the level words are written through
};

// Power-on at `now`: reads the card, IRQ and I/O base from DriverBlock and builds the PC.
void StartMachine(const MachineSetup& setup, Ns now);
// Switches the PC off: nothing runs and nothing touches the image any more.
void StopMachine();
bool MachineOn();

struct CallResult {
  bool carry = false;
  std::uint16_t ax = 0;
  Ns took = 0;  // the processor's time from the call to its return
};
// A far call to image offset `entry` at `now`, with DS:DX on `name` (copied to the program's
// data segment) when there is one. A driver that is ended returns with nothing done.
CallResult CallMachine(std::uint16_t entry, const char* name, Ns now);

// Runs the interrupts due up to t.
void RunMachineUntil(Ns t);
// The machine's time: where its processor has got to.
Ns MachineTime();

// Ends the driver for a reason of the host's (kLeftHooked), or tells whether and why it was.
void EndDriver(EndReason reason);
std::optional<EndReason> DriverEnded();
// Whether any interrupt vector leads into the image: what a driver that is done must have put
// back.
bool DriverStillHooked();

}  // namespace pc
