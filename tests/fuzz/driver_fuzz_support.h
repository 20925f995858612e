// SPDX-License-Identifier: GPL-2.0-or-later
// What the driver-file and song fuzzers share: the data folder the program reads its files
// from, and the driver's whole life as the program's sequence runs it, on the headless machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace vorn_fuzz {

// The emulated PC's budgets in the fuzz targets: a far call of our test drivers takes some
// 30 us, an interrupt handler some 6 us. Budgets a thousandth of the program's own keep an
// input that runs away (into the zeros of the image, most often) as short as one that plays,
// and a minute of fuzzing goes through many inputs.
inline constexpr pc::TimeLimits kTimeLimits{1'000'000, 250'000};  // 1 ms a call, 250 us a handler

// Sets up the headless machine and a data folder of the fuzzer's own (once).
void StartMachine();
// Replaces a data file ("VORN2_2.dat", "VORN2_1.dat") with these bytes.
void PutDataFile(const char* name, const std::uint8_t* data, std::size_t size);

struct DriverLife {
  int exit_code = 0;
  std::uint16_t song_error = 0;
  std::uint16_t loudest = 0;  // the highest channel level read
};

// Loads the driver, configures and initialises it, loads the song, plays `frames` retraces
// while reading the levels as the meter does, stops, shuts down and frees it, all inside the
// program's run (a run-time error report ends it early, as in the program). Traps if anything
// outlives the run: a driver still loaded, or still playing. `quiet` sends standard error
// nowhere meanwhile (for runs that end with a run-time error report).
DriverLife RunDriverLife(std::uint16_t card, std::uint16_t speed, int frames, bool quiet = false);

// A small module of our own: one pattern of notes and effects on a square-wave sample.
std::vector<std::uint8_t> SmallModule();

}  // namespace vorn_fuzz
