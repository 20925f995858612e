// SPDX-License-Identifier: GPL-2.0-or-later
// The reference PC: a driver and its song played on a PC emulator of its own (dosbox, run
// headless), through our DOS program PLAYDRV.COM, which loads the driver file as the loader does
// and calls its entries. What comes back: the sound as recorded, and the level words the program
// read at every BIOS tick.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_file.h"
#include "support/sound_analysis.h"

namespace vorn_test {

// The BIOS tick: 65536 clocks of the PIT's 1193182 Hz.
inline constexpr double kBiosTickSeconds = 65536.0 / 1193182.0;

struct ReferenceSetup {
  std::string data_dir;  // VORN2_2.dat and VORN2_1.dat
  std::uint16_t card = 3;
  std::uint16_t speed = 60;
  std::uint16_t irq = 5;
  std::uint16_t port = 0x220;  // as told to the driver
  // Where the card answers, when not at `port`: the reference PC offers no 210h.
  std::uint16_t card_port = 0;
  driver::ScramblePair pair = driver::kScramblePair;
  int ticks = 40;  // BIOS ticks from entry 3 to entry 4
};

struct LevelRecord {
  int tick = 0;  // BIOS ticks since entry 3 returned
  std::array<std::uint16_t, 4> levels{};
  double Seconds() const { return tick * kBiosTickSeconds; }
};

struct ReferenceRun {
  std::string failure;  // why the run gave nothing; empty when it ran
  // What PLAYDRV.COM wrote: 0 played, 1 the song load failed (with entry 2's AX), 2 the driver
  // file could not be read, 3 the settings, 4 no memory.
  int outcome = -1;
  std::uint16_t load_error = 0;
  int pic_mask_before = -1;
  int pic_mask_after = -1;
  int vectors_changed = -1;  // bit i: the vector of IRQ i differs after entry 5
  std::vector<LevelRecord> levels;
  Recording sound;  // both sides, at 44100 Hz
  std::string log;  // the emulator's own output
};

// Whether the reference PC can run here; when not, why (for the tests' skip message).
bool ReferencePcAvailable(std::string* why);

// Plays the setup in a fresh folder named `name` under the tests' output folder.
ReferenceRun RunReferencePc(const std::string& name, const ReferenceSetup& setup);

}  // namespace vorn_test
