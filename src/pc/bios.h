// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC's BIOS: the vector table at 0000:0000, the BIOS data area at 0040:0000, and
// the ROM at F000:0000 with the default handlers (IRET for the software interrupts, EOI and
// IRET for the hardware ones, and the timer's, which counts the ticks at 0040:006C, wraps them
// at midnight and calls INT 1Ch), the stubs through which the PC's own services are reached,
// and the two places the machine parks the processor: where a far call into the driver
// returns, and where it idles between interrupts.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kRomSegment = 0xF000;
inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kTickCountOffset = 0x006C;
inline constexpr std::uint16_t kMidnightOffset = 0x0070;

// The HLT a far call returns to, and the one the processor idles on.
inline constexpr std::uint16_t kReturnTrap = 0xE200;
inline constexpr std::uint16_t kIdleTrap = 0xE210;

// The interrupt numbers by which the ROM's stubs reach the PC's services.
inline constexpr std::uint8_t kDosService = 0xF1;        // INT 21h
inline constexpr std::uint8_t kTimeService = 0xF2;       // INT 1Ah
inline constexpr std::uint8_t kTerminateService = 0xF3;  // INT 20h

// Writes the vector table, the BIOS data area and the ROM into the (cleared) megabyte.
void LoadBios();

// The far address a vector holds now, as segment << 16 | offset.
std::uint32_t VectorAt(std::uint8_t vector);
// What the vector held at power-on.
std::uint32_t DefaultVector(std::uint8_t vector);

// A service reached through a stub returns its carry in the FLAGS that the stub's IRET takes
// back (the caller's, at SS:SP + 4).
void ReturnCarry(bool carry);

// INT 1Ah, with the registers as the processor has them: 00h reads the tick count (CX:DX, AL
// the midnight flag, then cleared), 01h sets it; the clock chip's functions are not there
// (carry set).
void TimeService();

}  // namespace pc
