// SPDX-License-Identifier: GPL-2.0-or-later
// The few DOS functions (INT 21h) a music driver calls, served with the processor's registers:
//   02h, 09h, 40h  output to the screen or a standard handle: it goes nowhere, and is kept
//                  for the trace
//   25h, 35h       set and get an interrupt vector
//   2Ah, 2Ch       the date (a fixed day) and the time (from the BIOS tick count)
//   30h            the version: 5.0
//   3Dh, 3Eh, 3Fh, 42h  open (for reading only), close, read and seek a file; names are
//                  plain file names in the folder of the data files, resolved as the program
//                  resolves its own: no drive, no folder, no "..". Errors are DOS's: 2 file
//                  not found, 3 path not found, 4 too many open files, 5 access denied,
//                  6 invalid handle
//   48h, 49h, 4Ah  memory blocks in an arena of conventional memory with its control blocks
// 4Ch, and every function not in this list, end the driver.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class DosOutcome { kServed, kTerminate, kNotOffered };

// The arena runs from segment `first` (its first control block) to the end of conventional
// memory (segment A000h). Every file is closed.
void ResetDos(std::uint16_t arena_first);
void CloseDosFiles();

// INT 21h with the registers as they are; the carry goes back through the stub's IRET.
DosOutcome DosService();

// What the driver wrote to the screen and the standard handles since the last call (CP437).
std::string TakeDosOutput();

}  // namespace pc
